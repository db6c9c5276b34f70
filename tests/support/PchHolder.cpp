// The program that builds the test programs' shared precompiled header (cmake/TempmonHelpers.cmake);
// it has no test of its own.
