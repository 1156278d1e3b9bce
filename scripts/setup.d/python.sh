# The Python package's tests: Debian's numpy, pytest and Dask (with its distributed scheduler).
need_test_packages python3 python3-numpy python3-pytest python3-dask python3-distributed
