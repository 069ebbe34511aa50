# Writes the AppStream metainfo from its template. The addresses are build settings and may be
# empty; an empty one has no line. Included by the build, and runnable on its own for the package
# test:
#   cmake -DINPUT=... -DOUTPUT=... -DPROJECT_VERSION=... [-DTESSALINE_CONTACT_PAGE=...] -P Metainfo.cmake
function(tessaline_write_metainfo input output)
  set(metainfo_urls "")
  if(NOT "${TESSALINE_HOME_PAGE}" STREQUAL "")
    string(APPEND metainfo_urls "  <url type=\"homepage\">${TESSALINE_HOME_PAGE}</url>\n")
  endif()
  if(NOT "${TESSALINE_CONTACT_PAGE}" STREQUAL "")
    string(APPEND metainfo_urls "  <url type=\"contact\">${TESSALINE_CONTACT_PAGE}</url>\n")
  endif()
  # Software centres show the screenshot only from a published address: none, no screenshot.
  set(metainfo_screenshots "")
  if(NOT "${TESSALINE_SCREENSHOT_URL}" STREQUAL "")
    string(APPEND metainfo_screenshots
      "  <screenshots>\n"
      "    <screenshot type=\"default\">\n"
      "      <caption>The window with the example pictures in the list</caption>\n"
      "      <image>${TESSALINE_SCREENSHOT_URL}</image>\n"
      "    </screenshot>\n"
      "  </screenshots>\n")
  endif()
  configure_file(${input} ${output} @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  tessaline_write_metainfo(${INPUT} ${OUTPUT})
endif()
