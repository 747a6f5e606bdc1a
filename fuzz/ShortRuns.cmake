# A short run of every fuzz target (fuzz/run.sh); skipped when clang's fuzzer is missing.
add_test(NAME fuzz_short COMMAND ${PROJECT_SOURCE_DIR}/fuzz/run.sh 25)
set_tests_properties(fuzz_short PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 RUN_SERIAL FALSE)
