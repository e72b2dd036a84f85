# Exploit mitigations for every program, asked for explicitly rather than
# left to the linker's defaults: the utility runs with the highest rights
# the user has. ASLR (with relocations kept, so the loader can move the
# program) and DEP always; 64-bit address space for ASLR on x86_64; stack
# canaries and checked buffer calls where the toolchain links their run-time
# support statically, as every program here is linked.
add_link_options(-Wl,--dynamicbase -Wl,--nxcompat)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    add_link_options(-Wl,--high-entropy-va)
endif()

option(DIDEZIR_RELEASE "Configure the shipped release: a missing hardening is an error" OFF)

include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "-O2 -fstack-protector-strong -D_FORTIFY_SOURCE=2")
set(CMAKE_REQUIRED_LINK_OPTIONS -static -static-libgcc -static-libstdc++)
check_cxx_source_compiles([=[
#include <cstdio>
#include <cstring>
int main(int argc, char** argv) {
    char line[16];
    std::strcpy(line, argc > 1 ? "" : "x");
    std::snprintf(line, sizeof line, "%s", argv[0]);
    return line[0];
}
]=] DIDEZIR_STATIC_STACK_CHECKS)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(DIDEZIR_STATIC_STACK_CHECKS)
    # On the link line too: that is where the driver adds the canary's
    # run-time support (libssp), here linked static like everything else.
    add_compile_options(-fstack-protector-strong)
    add_link_options(-fstack-protector-strong)
    add_compile_definitions(_FORTIFY_SOURCE=2)
    # The canary itself comes from stack_guard.cpp, not from libssp, whose
    # seeding loads a CryptoAPI provider at every start. Its guard, named
    # undefined on every link, is taken from there before the driver's
    # libssp (added last) is searched; libssp's checked buffer calls stay.
    add_library(stack_guard STATIC ${CMAKE_CURRENT_LIST_DIR}/stack_guard.cpp)
    set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/stack_guard.cpp PROPERTIES
        COMPILE_OPTIONS "-fno-stack-protector;-fno-ipa-icf")
    target_link_libraries(stack_guard PRIVATE advapi32)
    link_libraries(stack_guard)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        add_link_options(-Wl,-u,___stack_chk_guard)
    else()
        add_link_options(-Wl,-u,__stack_chk_guard)
    endif()
elseif(DIDEZIR_RELEASE)
    # A release goes to shop PCs with administrator rights: it is not made
    # without canaries, however the toolchain got that way.
    message(FATAL_ERROR "The compiler cannot link -fstack-protector-strong statically; "
        "a release is not built without the stack protector")
else()
    message(STATUS "No static stack protector: programs are built without canaries")
endif()
