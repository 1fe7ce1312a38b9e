# Triangle 1.6 from Debian's libtriangle-dev (non-free): triangle.h and the
# static libtriangle.a. The engine's adapter is the only code that includes it.
find_path(TRIANGLE_INCLUDE_DIR triangle.h)
find_library(TRIANGLE_STATIC_LIBRARY NAMES libtriangle.a)
if(NOT TRIANGLE_INCLUDE_DIR OR NOT TRIANGLE_STATIC_LIBRARY)
  message(FATAL_ERROR "Triangle not found: run scripts/setup.sh (installs libtriangle-dev)")
endif()
