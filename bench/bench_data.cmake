# The data benchmark stores, exports and decimates in a scratch folder of its own.
target_link_libraries(bench_data PRIVATE tmdata)
