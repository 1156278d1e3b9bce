"""The package's version: the product's, which the library it loads must also report."""

__version__ = "1.2.0"
