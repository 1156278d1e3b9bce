"""Loading the library: a version other than the package's and a missing file are refused with
words that say what to install or set."""

from __future__ import annotations

import os

import pytest

from vornelle import _library


def test_a_library_of_another_version_is_refused(monkeypatch):
    monkeypatch.setattr(_library, "__version__", "1.3.0")
    with pytest.raises(ImportError) as raised:
        _library.Library(os.environ[_library.LIBRARY_VARIABLE])
    words = str(raised.value)
    assert "version 1.2.0 (10200)" in words and "package is 1.3.0 (10300)" in words


def test_the_same_version_loads():
    assert (
        _library.Library(os.environ[_library.LIBRARY_VARIABLE]).vornelle_version_number() == 10200
    )


def test_a_missing_library_names_the_variable_that_chose_it(monkeypatch, tmp_path):
    missing = str(tmp_path / "libvornelle.so.1")
    monkeypatch.setenv(_library.LIBRARY_VARIABLE, missing)
    with pytest.raises(ImportError, match=f"{_library.LIBRARY_VARIABLE}={missing}"):
        _library.Library(missing)
