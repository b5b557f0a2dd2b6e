// Nothing of its own: the object library around it compiles the precompiled header that a
// group of test programs shares (zorv_test_pch in tests/CMakeLists.txt).
