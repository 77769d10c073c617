# Run by cpack (CPACK_PROJECT_CONFIG_FILE). The package holds one ELF file, bin/soundboard,
# which asks for the C and C++ runtime alone: the libraries its embedded window library and
# audio library need are invisible to CPack's own dpkg-shlibdeps run. One run of dpkg-shlibdeps
# on the build's program and its copies of those two gives the package's Depends; the packages
# it needs without linking them (CPACK_SB_UNLINKED_DEPENDS) come after.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_SB_DEPENDS_FROM)
    set(dir ${CPACK_PACKAGE_DIRECTORY}/sb_embedded_depends)
    file(REMOVE_RECURSE ${dir})
    file(MAKE_DIRECTORY ${dir}/debian)
    file(WRITE ${dir}/debian/control "")
    execute_process(
        COMMAND dpkg-shlibdeps --ignore-missing-info -O ${CPACK_SB_DEPENDS_FROM}
        WORKING_DIRECTORY ${dir}
        OUTPUT_VARIABLE shlibdeps
        ERROR_VARIABLE shlibdeps_error
        RESULT_VARIABLE status
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(REMOVE_RECURSE ${dir})
    if(NOT status EQUAL 0 OR NOT shlibdeps MATCHES "shlibs:Depends=([^\n]*)")
        message(FATAL_ERROR "dpkg-shlibdeps on the program and its embedded libraries: ${shlibdeps_error}")
    endif()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, ${CPACK_SB_UNLINKED_DEPENDS}")
endif()
