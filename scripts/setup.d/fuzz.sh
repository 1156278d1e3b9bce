# The fuzzers and the sanitizer build: clang with its libFuzzer and sanitizer runtimes, llvm's
# symbolizer for readable reports, and valgrind for the many-instances memory check.
need_packages clang libclang-rt-14-dev llvm valgrind
