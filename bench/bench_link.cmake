# The link benchmark plays its reader with the library tests' fake reader.
target_sources(${bench} PRIVATE ${PROJECT_SOURCE_DIR}/tests/link/FakeReader.cpp)
target_include_directories(${bench} PRIVATE ${PROJECT_SOURCE_DIR}/tests/link)
target_link_libraries(${bench} PRIVATE util)
