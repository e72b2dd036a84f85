# The one version of the product, the project's version, reaches every
# shipped program: as DIDEZIR_VERSION in "didezir_version.h" for --version,
# and as a version resource that Windows shows in the file's properties.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in
    ${CMAKE_BINARY_DIR}/generated/didezir_version.h @ONLY)
include_directories(${CMAKE_BINARY_DIR}/generated)

# The programs that go into the release archive, with the description their
# version resource gives. A program whose folder is not part of the build
# is left out.
set(DIDEZIR_RELEASE_PROGRAMS
    "didezir=KV-X7310 Printer Model Setting Utility"
    "didezir-cli=KV-X7310 Printer Model Setting Utility, command line"
    "printersim=KV-X7310 Printer Simulator")

# Gives each shipped program its version resource and lists the programs
# present in release-programs.txt, one "name path" a line, for
# tools/release.sh.
enable_language(RC)
function(didezir_add_version_resources)
    set(listing "")
    foreach(entry ${DIDEZIR_RELEASE_PROGRAMS})
        string(REGEX REPLACE "=.*" "" program "${entry}")
        string(REGEX REPLACE "^[^=]*=" "" description "${entry}")
        if(NOT TARGET ${program})
            continue()
        endif()
        set(rc ${CMAKE_BINARY_DIR}/generated/${program}_version.rc)
        configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
        target_sources(${program} PRIVATE ${rc})
        string(APPEND listing "${program} $<TARGET_FILE:${program}>\n")
    endforeach()
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/release-programs.txt CONTENT "${listing}")
endfunction()
