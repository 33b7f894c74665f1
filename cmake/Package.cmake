# What a host builds against: the target jobmanager_db::jobmanager_db, the
# same inside this tree (add_subdirectory) and from an installed package
# (cmake --install <build> --prefix <P>, then find_package(jobmanager_db
# CONFIG) with <P> in CMAKE_PREFIX_PATH). It links the four libraries, in
# their order, and carries their include folder, C++17 and what they need
# (SQLite, ICU, pugixml, Boost's headers, threads). Installing copies the
# libraries the build made: it builds nothing. Only with JM_INSTALL (on as
# the top-level project) are the install rules added.
add_library(jobmanager_db INTERFACE)
target_link_libraries(jobmanager_db INTERFACE jm_library)
target_compile_features(jobmanager_db INTERFACE cxx_std_17)
add_library(jobmanager_db::jobmanager_db ALIAS jobmanager_db)

if(NOT JM_INSTALL)
  return()
endif()

include(CMakePackageConfigHelpers)
set(JM_INSTALL_CMAKE ${CMAKE_INSTALL_LIBDIR}/cmake/jobmanager_db)
install(TARGETS jobmanager_db jm_library jm_objmodel jm_rows jm_platform EXPORT jobmanager_dbTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The headers keep the paths a host includes them by ("platform/db/Database.h",
# "Db/KMDBRows.h", "jobmanager/KMManageDBForJM.h"), under one folder, with
# the facades' generated member and type lists beside them.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform ${PROJECT_SOURCE_DIR}/objmodel ${PROJECT_SOURCE_DIR}/jobmanager
                  ${PROJECT_SOURCE_DIR}/source/include/
        DESTINATION ${JM_INSTALL_INCLUDE} FILES_MATCHING PATTERN "*.h" PATTERN "*.inc")
foreach(cls KMManageDBForJM JMAppMgr)
  install(FILES ${PROJECT_BINARY_DIR}/generated/${cls}Members.inc ${PROJECT_BINARY_DIR}/generated/${cls}Types.inc
          DESTINATION ${JM_INSTALL_INCLUDE})
endforeach()
# The collation extension other programs on the file load, whenever the
# build made it: with the libraries (JM_COLLATION_EXTENSION) or because a
# host's build named the target. A build that made none installs none.
install(TARGETS kmdb_collation LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/jobmanager_db OPTIONAL)

install(EXPORT jobmanager_dbTargets NAMESPACE jobmanager_db:: DESTINATION ${JM_INSTALL_CMAKE})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/jobmanager_dbConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/jobmanager_dbConfig.cmake INSTALL_DESTINATION ${JM_INSTALL_CMAKE})
install(FILES ${PROJECT_BINARY_DIR}/jobmanager_dbConfig.cmake DESTINATION ${JM_INSTALL_CMAKE})
