# Office suite SDK: UNO headers generated with cppumaker, URE libraries.
#
# Defines the interface target tessaloom_uno_sdk when the SDK is installed
# (Debian: libreoffice-dev). Only the types listed below are generated, at build time,
# into the build directory.

set(LIBREOFFICE_PROGRAM_DIR "/usr/lib/libreoffice/program" CACHE PATH
    "Folder holding the suite's soffice.bin, URE libraries and type libraries")
set(LIBREOFFICE_SDK_DIR "/usr/lib/libreoffice/sdk" CACHE PATH "Folder of the suite's SDK")

find_program(LIBREOFFICE_CPPUMAKER cppumaker HINTS ${LIBREOFFICE_SDK_DIR}/bin NO_DEFAULT_PATH)
find_path(LIBREOFFICE_INCLUDE_DIR cppuhelper/bootstrap.hxx
    HINTS /usr/include/libreoffice ${LIBREOFFICE_SDK_DIR}/include)
find_file(LIBREOFFICE_TYPES_RDB types.rdb HINTS ${LIBREOFFICE_PROGRAM_DIR} NO_DEFAULT_PATH)
find_file(LIBREOFFICE_OFFAPI_RDB offapi.rdb
    HINTS ${LIBREOFFICE_PROGRAM_DIR}/types ${LIBREOFFICE_PROGRAM_DIR} NO_DEFAULT_PATH)

set(_uno_libs uno_sal uno_cppu uno_cppuhelpergcc3 uno_salhelpergcc3)
set(_uno_lib_paths)
foreach(lib IN LISTS _uno_libs)
    find_library(LIBREOFFICE_LIB_${lib} NAMES ${lib} lib${lib}.so.3
        HINTS ${LIBREOFFICE_SDK_DIR}/lib ${LIBREOFFICE_PROGRAM_DIR})
    list(APPEND _uno_lib_paths ${LIBREOFFICE_LIB_${lib}})
endforeach()

set(_sdk_ok TRUE)
foreach(var LIBREOFFICE_CPPUMAKER LIBREOFFICE_INCLUDE_DIR LIBREOFFICE_TYPES_RDB
            LIBREOFFICE_OFFAPI_RDB LIBREOFFICE_LIB_uno_sal LIBREOFFICE_LIB_uno_cppu
            LIBREOFFICE_LIB_uno_cppuhelpergcc3 LIBREOFFICE_LIB_uno_salhelpergcc3)
    if(NOT ${var})
        message(WARNING "LibreOffice SDK: ${var} not found; building without the real suite")
        set(_sdk_ok FALSE)
    endif()
endforeach()

if(_sdk_ok)
    # The UNO types the client uses; cppumaker adds what they depend on.
    set(TESSALOOM_UNO_TYPES
        com.sun.star.beans.PropertyValue
        # Our own bridge over the socket we connected and checked.
        com.sun.star.bridge.BridgeFactory
        com.sun.star.bridge.XBridge
        com.sun.star.connection.XConnection
        com.sun.star.document.MacroExecMode
        com.sun.star.document.UpdateDocMode
        com.sun.star.frame.Desktop
        com.sun.star.frame.XComponentLoader
        com.sun.star.frame.XDesktop
        com.sun.star.lang.DisposedException
        com.sun.star.lang.XMultiComponentFactory
        com.sun.star.lang.XComponent
        com.sun.star.sheet.XCellRangeData
        com.sun.star.sheet.XSheetCellCursor
        com.sun.star.sheet.XSpreadsheet
        com.sun.star.sheet.XSpreadsheetDocument
        com.sun.star.sheet.XSpreadsheets
        com.sun.star.sheet.XUsedAreaCursor
        com.sun.star.sheet.XCellRangeAddressable
        com.sun.star.table.CellRangeAddress
        com.sun.star.table.XCell
        com.sun.star.table.XCellRange
        com.sun.star.text.XText
        com.sun.star.container.XIndexAccess
        com.sun.star.container.XNamed
        com.sun.star.uno.DeploymentException
        com.sun.star.uno.XComponentContext
        com.sun.star.util.XCloseable
        # Model-only loading, type detection, the interaction handler.
        com.sun.star.beans.NamedValue
        com.sun.star.beans.XPropertySet
        com.sun.star.document.BrokenPackageRequest
        com.sun.star.document.XTypeDetection
        com.sun.star.frame.XLoadable
        com.sun.star.io.XInputStream
        com.sun.star.lang.XInitialization
        com.sun.star.lang.XServiceInfo
        com.sun.star.lang.XTypeProvider
        com.sun.star.packages.zip.ZipFileAccess
        com.sun.star.container.XNameAccess
        com.sun.star.task.ErrorCodeRequest
        com.sun.star.task.PasswordRequest
        com.sun.star.task.XInteractionAbort
        com.sun.star.task.XInteractionApprove
        com.sun.star.task.XInteractionDisapprove
        com.sun.star.task.XInteractionHandler
        com.sun.star.task.XInteractionRequest
        com.sun.star.task.XJob
        com.sun.star.uno.XAggregation
        com.sun.star.uno.XWeak
        com.sun.star.xml.sax.Parser
        com.sun.star.xml.sax.SAXParseException
        # Cells as displayed: number formats and the ranges that share one.
        com.sun.star.sheet.XSheetCellRanges
        com.sun.star.sheet.XUniqueCellFormatRangesSupplier
        com.sun.star.util.XNumberFormats
        com.sun.star.util.XNumberFormatsSupplier
        # Links, notes, shapes, headers and footers.
        com.sun.star.awt.XControlModel
        com.sun.star.beans.XPropertySetInfo
        com.sun.star.container.XEnumeration
        com.sun.star.container.XEnumerationAccess
        com.sun.star.drawing.XControlShape
        com.sun.star.drawing.XDrawPageSupplier
        com.sun.star.drawing.XShape
        com.sun.star.drawing.XShapeDescriptor
        com.sun.star.drawing.XShapes
        com.sun.star.sheet.CellFlags
        com.sun.star.sheet.XCellAddressable
        com.sun.star.sheet.XCellRangeFormula
        com.sun.star.sheet.XCellRangesQuery
        com.sun.star.sheet.XHeaderFooterContent
        com.sun.star.sheet.XSheetAnnotation
        com.sun.star.sheet.XSheetAnnotations
        com.sun.star.sheet.XSheetAnnotationsSupplier
        com.sun.star.style.XStyleFamiliesSupplier
        com.sun.star.table.CellAddress
        com.sun.star.text.XTextFieldsSupplier
        com.sun.star.text.XTextRange)

    set(TESSALOOM_UNO_INCLUDE_DIR ${CMAKE_BINARY_DIR}/uno-include)
    set(_uno_stamp ${TESSALOOM_UNO_INCLUDE_DIR}/types.stamp)
    set(_uno_type_args)
    foreach(t IN LISTS TESSALOOM_UNO_TYPES)
        list(APPEND _uno_type_args -T${t})
    endforeach()
    add_custom_command(
        OUTPUT ${_uno_stamp}
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${TESSALOOM_UNO_INCLUDE_DIR}/com
        COMMAND ${LIBREOFFICE_CPPUMAKER} -O${TESSALOOM_UNO_INCLUDE_DIR} ${_uno_type_args}
                ${LIBREOFFICE_TYPES_RDB} ${LIBREOFFICE_OFFAPI_RDB}
        COMMAND ${CMAKE_COMMAND} -E touch ${_uno_stamp}
        DEPENDS ${LIBREOFFICE_TYPES_RDB} ${LIBREOFFICE_OFFAPI_RDB}
                ${CMAKE_CURRENT_LIST_FILE}
        COMMENT "Generating UNO headers with cppumaker"
        VERBATIM)
    add_custom_target(tessaloom_uno_headers DEPENDS ${_uno_stamp})
    file(MAKE_DIRECTORY ${TESSALOOM_UNO_INCLUDE_DIR})

    add_library(tessaloom_uno_sdk INTERFACE)
    add_dependencies(tessaloom_uno_sdk tessaloom_uno_headers)
    # The generated headers and the SDK's own are third-party code: no warnings from them.
    target_include_directories(tessaloom_uno_sdk SYSTEM INTERFACE
        ${TESSALOOM_UNO_INCLUDE_DIR} ${LIBREOFFICE_INCLUDE_DIR})
    target_compile_definitions(tessaloom_uno_sdk INTERFACE
        LINUX UNX CPPU_ENV=gcc3
        TESSALOOM_HAVE_UNO=1
        TESSALOOM_SUITE_PROGRAM_DIR="${LIBREOFFICE_PROGRAM_DIR}")
    target_link_libraries(tessaloom_uno_sdk INTERFACE ${_uno_lib_paths})
    # The URE libraries live in the suite's program folder, not on the loader's path.
    target_link_options(tessaloom_uno_sdk INTERFACE
        "LINKER:-rpath,${LIBREOFFICE_PROGRAM_DIR}")
endif()
