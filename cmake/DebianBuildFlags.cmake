# Debian's build flags, hardening included (dpkg-buildflags with hardening=+all: the stack protector,
# format checks, _FORTIFY_SOURCE, full RELRO and immediate binding), as a Debian package build applies
# them. The optimisation and debug flags stay the build type's, and the build keeps its own paths.
# Not in Debug builds (_FORTIFY_SOURCE needs optimisation) nor under the sanitizers.
find_program(LUMIROLL_DPKG_BUILDFLAGS dpkg-buildflags)
if(LUMIROLL_DPKG_BUILDFLAGS AND NOT LUMIROLL_SANITIZE AND NOT LUMIROLL_FUZZ AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  foreach(_kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${LUMIROLL_DPKG_BUILDFLAGS} --get ${_kind}
                    OUTPUT_VARIABLE _flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _got)
    if(NOT _got EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${_kind} failed")
    endif()
    separate_arguments(_flags UNIX_COMMAND "${_flags}")
    list(FILTER _flags EXCLUDE REGEX "^-(g|O[0-9s]?|ffile-prefix-map=.*)$")
    if(_kind STREQUAL "LDFLAGS")
      add_link_options(${_flags})
    else()
      add_compile_options(${_flags})
    endif()
  endforeach()
endif()
