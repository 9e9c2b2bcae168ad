// The test binaries' precompiled header is built with this source (CMakeLists.txt,
// palvek_test_pch); it has nothing of its own.
