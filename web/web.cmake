# The WebAssembly build (emcmake): libpng and zlib from their sources, the
# browser page and the Node programs. LUMA_WEB_DEPS holds the sources
# (scripts/web_deps.sh), LUMA_WEB_DATA the natively made data set.
set(LUMA_WEB_DEPS "${CMAKE_BINARY_DIR}/deps" CACHE PATH "zlib and libpng sources")
set(LUMA_WEB_DATA "" CACHE PATH "The default data set packed into the page")

add_compile_options(-fexceptions)
# The blitters' SSE2 paths as WebAssembly SIMD.
add_compile_options(-msimd128 -msse2)
add_link_options(-fexceptions)

file(GLOB WEB_ZLIB_SRC "${LUMA_WEB_DEPS}/zlib/*.c")
list(FILTER WEB_ZLIB_SRC EXCLUDE REGEX "/gz[a-z]*\\.c$")
set(WEB_PNG_NAMES png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset
    pngtrans pngwio pngwrite pngwtran pngwutil)
list(TRANSFORM WEB_PNG_NAMES PREPEND "${LUMA_WEB_DEPS}/libpng/")
list(TRANSFORM WEB_PNG_NAMES APPEND ".c")
configure_file("${LUMA_WEB_DEPS}/libpng/scripts/pnglibconf.h.prebuilt"
               "${CMAKE_BINARY_DIR}/png_include/pnglibconf.h" COPYONLY)
add_library(web_png STATIC ${WEB_ZLIB_SRC} ${WEB_PNG_NAMES})
target_compile_options(web_png PRIVATE -w)
target_include_directories(web_png SYSTEM PUBLIC "${LUMA_WEB_DEPS}/zlib" "${LUMA_WEB_DEPS}/libpng"
                           "${CMAKE_BINARY_DIR}/png_include")

set(LUMA_WEB_FLAGS -O2 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)

# tak_jr in the page (tak_jr.js, .wasm and .data beside index.html) and, from
# the same libraries, tak_jr_node and auftakt_node for Node on the real file system.
function(luma_web_programs)
  target_link_options(tak_jr PRIVATE ${LUMA_WEB_FLAGS} -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
    -sENVIRONMENT=web -sFORCE_FILESYSTEM=1
    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/platform/web/files.js" "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/platform/web/pad.js"
    --preload-file "${LUMA_WEB_DATA}@/data")
  # index.html too: it is copied beside the program when the program is linked.
  set_property(TARGET tak_jr APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/platform/web/files.js"
               "${CMAKE_SOURCE_DIR}/platform/web/pad.js" "${CMAKE_SOURCE_DIR}/web/index.html"
               "${LUMA_WEB_DATA}/demo.lvl" "${LUMA_WEB_DATA}/bau.lvl")
  add_custom_command(TARGET tak_jr POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/web/index.html" "${CMAKE_BINARY_DIR}/index.html")
  add_executable(tak_jr_node "${CMAKE_SOURCE_DIR}/game/tak_jr.cpp")
  target_link_libraries(tak_jr_node PRIVATE tak)
  add_executable(auftakt_node "${CMAKE_SOURCE_DIR}/tools/auftakt/auftakt.cpp")
  target_link_libraries(auftakt_node PRIVATE auftakt_modules)
  foreach(program tak_jr_node auftakt_node)
    target_link_options(${program} PRIVATE ${LUMA_WEB_FLAGS} -sENVIRONMENT=node -sNODERAWFS=1
      -sWASM_ASYNC_COMPILATION=0)
  endforeach()
endfunction()
