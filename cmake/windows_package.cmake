# The ZIP for Windows: numerica.exe beside the READMEs and the licence, all
# at the top of one folder; no manual pages, which Windows has no reader for.
install(TARGETS numerica RUNTIME DESTINATION .)
install(FILES README.md README.ja.md LICENSE DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
