# Triangle 1.6 from Debian's libtriangle-dev (non-free): triangle.h and the
# static libtriangle.a, built there with double-precision coordinates (REAL is
# double; SINGLE must not be defined when including the header). The Triangle
# program (engine/TriangleProcess.cpp) is the only code that includes it.
#
# Triangle ends its process on fatal errors and prints through the C library.
# The engine runs it in a program of its own (kestrum-triangle, made from
# engine/TriangleProcess.cpp), which must survive both to serve the next
# request, so it does not link the system archive as it is but a copy, made at
# build time, in which the symbols that Triangle imports for ending the process,
# for memory and for console output are renamed to hooks that the program
# defines:
#
#   exit          -> kestrum_triangle_exit          (jumps back to the caller)
#   malloc, free  -> kestrum_triangle_malloc, _free (tracked, freed after a failure)
#   __printf_chk, puts, putchar
#                 -> kestrum_triangle_printf_chk, _puts, _putchar (kept, never shown)
#
# The archive's other imports (sqrt, cos, acos, strtod, gettimeofday and the
# stack protector) are harmless and stay. Every symbol Triangle defines except
# its two entry points, triangulate and trifree, is made local, so that its many
# generic global names (flip, locate, delaunay, epsilon, ...) cannot collide
# with anything else in the process. The renamed allocation routines call the
# real malloc and free underneath, so AddressSanitizer and LeakSanitizer still
# see every block.
find_path(TRIANGLE_INCLUDE_DIR triangle.h)
find_library(TRIANGLE_STATIC_LIBRARY NAMES libtriangle.a)
if(NOT TRIANGLE_INCLUDE_DIR OR NOT TRIANGLE_STATIC_LIBRARY)
  message(FATAL_ERROR "Triangle not found: run scripts/setup.sh (installs libtriangle-dev)")
endif()

if(CMAKE_OBJCOPY)
  set(KESTRUM_OBJCOPY ${CMAKE_OBJCOPY})
else()
  find_program(KESTRUM_OBJCOPY objcopy REQUIRED)
endif()

set(KESTRUM_TRIANGLE_ARCHIVE ${CMAKE_BINARY_DIR}/triangle/libkestrum_triangle.a)
add_custom_command(
  OUTPUT ${KESTRUM_TRIANGLE_ARCHIVE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/triangle
  COMMAND ${KESTRUM_OBJCOPY}
    --redefine-sym exit=kestrum_triangle_exit
    --redefine-sym malloc=kestrum_triangle_malloc
    --redefine-sym free=kestrum_triangle_free
    --redefine-sym __printf_chk=kestrum_triangle_printf_chk
    --redefine-sym printf=kestrum_triangle_printf
    --redefine-sym puts=kestrum_triangle_puts
    --redefine-sym putchar=kestrum_triangle_putchar
    --keep-global-symbol=triangulate
    --keep-global-symbol=trifree
    ${TRIANGLE_STATIC_LIBRARY} ${KESTRUM_TRIANGLE_ARCHIVE}
  DEPENDS ${TRIANGLE_STATIC_LIBRARY}
  COMMENT "Redirecting Triangle's exit, allocation and console output to the Triangle program's hooks"
  VERBATIM)
add_custom_target(kestrum_triangle_archive DEPENDS ${KESTRUM_TRIANGLE_ARCHIVE})

# Triangle with its exits contained: link only together with TriangleProcess.cpp,
# which defines the hooks.
add_library(kestrum_triangle STATIC IMPORTED GLOBAL)
set_target_properties(kestrum_triangle PROPERTIES IMPORTED_LOCATION ${KESTRUM_TRIANGLE_ARCHIVE})
# The header is included as a system header, so its own warnings stay out of
# -Werror builds; /usr/include itself is never passed (it would break the C++
# library's include_next).
if(NOT TRIANGLE_INCLUDE_DIR IN_LIST CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
  set_target_properties(kestrum_triangle PROPERTIES
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${TRIANGLE_INCLUDE_DIR})
endif()
add_dependencies(kestrum_triangle kestrum_triangle_archive)
