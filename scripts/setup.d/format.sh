# The source formatter the test command checks the sources with (.clang-format at the top).
need_test_packages clang-format
