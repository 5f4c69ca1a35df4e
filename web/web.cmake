# The WebAssembly build (emcmake): libpng and zlib from their sources, the
# browser page and the Node programs. LUMA_WEB_DEPS holds the sources
# (scripts/web_deps.sh), LUMA_WEB_DATA the natively made data set.
set(LUMA_WEB_DEPS "${CMAKE_BINARY_DIR}/deps" CACHE PATH "zlib and libpng sources")
set(LUMA_WEB_DATA "" CACHE PATH "The default data set packed into the page")
set(LUMA_WEB_ICONS "" CACHE PATH "The game's icons drawn by the native build (target icons)")
find_package(Python3 REQUIRED COMPONENTS Interpreter)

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

# The data set packs what tak_jr reads: levels, tile sets, cels, "lib.pic" and
# "monitor.pic"; not the intro's pictures, the tile sets' source pictures, the
# drawn level or the log book of the build's own runs.
function(luma_web_unread_files out)
  set(unread "*.mon" "*.png" "*/logbuch.dat")
  file(GLOB pictures RELATIVE "${LUMA_WEB_DATA}" "${LUMA_WEB_DATA}/*.pic")
  list(REMOVE_ITEM pictures lib.pic monitor.pic)
  foreach(picture ${pictures})
    list(APPEND unread "*/${picture}")
  endforeach()
  list(TRANSFORM unread PREPEND "SHELL:--exclude-file ")
  set(${out} ${unread} PARENT_SCOPE)
endfunction()

# tak_jr in the page (tak_jr.js, .wasm and .data beside index.html) and, from
# the same libraries, tak_jr_node and auftakt_node for Node on the real file system.
function(luma_web_programs)
  luma_web_unread_files(unread)
  target_link_options(tak_jr PRIVATE ${LUMA_WEB_FLAGS} -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
    -sENVIRONMENT=web -sFORCE_FILESYSTEM=1
    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/platform/web/files.js" "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/platform/web/pad.js"
    ${unread} --preload-file "${LUMA_WEB_DATA}@/data")
  # The site, the program with the page's own files, is made in site/ when it is linked (web/page.py).
  set_property(TARGET tak_jr APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/platform/web/files.js"
               "${CMAKE_SOURCE_DIR}/platform/web/pad.js" "${CMAKE_SOURCE_DIR}/web/index.html"
               "${CMAKE_SOURCE_DIR}/web/sw.js" "${CMAKE_SOURCE_DIR}/web/manifest.webmanifest"
               "${CMAKE_SOURCE_DIR}/web/page.py" "${LUMA_WEB_DATA}/demo.lvl" "${LUMA_WEB_DATA}/bau.lvl")
  add_custom_command(TARGET tak_jr POST_BUILD
    COMMAND "${Python3_EXECUTABLE}" "${CMAKE_SOURCE_DIR}/web/page.py" "${CMAKE_SOURCE_DIR}/web" "${CMAKE_BINARY_DIR}"
            "${LUMA_WEB_ICONS}" "${CMAKE_BINARY_DIR}/site")
  add_executable(tak_jr_node "${CMAKE_SOURCE_DIR}/game/tak_jr.cpp")
  target_link_libraries(tak_jr_node PRIVATE tak)
  add_executable(auftakt_node "${CMAKE_SOURCE_DIR}/tools/auftakt/auftakt.cpp")
  target_link_libraries(auftakt_node PRIVATE auftakt_modules)
  foreach(program tak_jr_node auftakt_node)
    target_link_options(${program} PRIVATE ${LUMA_WEB_FLAGS} -sENVIRONMENT=node -sNODERAWFS=1
      -sWASM_ASYNC_COMPILATION=0)
  endforeach()
endfunction()
