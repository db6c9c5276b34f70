# Writes OUTPUT, a C++ source holding every SVG_DIR/NAME.svg as a string literal in a table sorted by name.
# Each SVG must carry width and height (its natural size in px) and a viewBox.
file(GLOB svgs ${SVG_DIR}/*.svg)
list(SORT svgs)

set(literals "")
set(entries "")
foreach(svg IN LISTS svgs)
    get_filename_component(name ${svg} NAME_WE)
    if(NOT name MATCHES "^[A-Z][A-Z0-9_]*$")
        message(FATAL_ERROR "${svg}: picture names are upper case letters, digits and underscores")
    endif()
    file(READ ${svg} text)
    if(NOT text MATCHES "<svg[^>]* width=\"([0-9]+)\"[^>]* height=\"([0-9]+)\"")
        message(FATAL_ERROR "${svg}: the svg element needs width and height in px")
    endif()
    set(width ${CMAKE_MATCH_1})
    set(height ${CMAKE_MATCH_2})
    if(text MATCHES "\\)svg\"")
        message(FATAL_ERROR "${svg}: contains the literal's closing delimiter")
    endif()
    string(APPEND literals "const char k${name}[] = R\"svg(${text})svg\";\n\n")
    string(APPEND entries "    {\"${name}\", k${name}, ${width}, ${height}},\n")
endforeach()

file(WRITE ${OUTPUT}.tmp
     "// Generated from resources/svg by EmbedSvg.cmake; edit the SVG files instead.\n"
     "#include \"ResourceTable.h\"\n\n"
     "namespace {\n\n${literals}} // namespace\n\n"
     "const ResourceEntry kResourceEntries[] = {\n${entries}};\n"
     "const std::size_t kResourceEntryCount = sizeof(kResourceEntries) / sizeof(kResourceEntries[0]);\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
