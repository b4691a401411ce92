# python3-ostrel beside the ostrel package: the Python module, from the
# install rules of the component "python" (everything else is the component
# CMake calls Unspecified, the ostrel package). The module holds the library
# itself, so it needs nothing of ostrel's package.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified python)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME ostrel)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-ostrel)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "128 x 128 SH1107 OLED panel from Python, with a luma.core device
The Python 3 module ostrel drives a 128 x 128 monochrome OLED module with an
SH1107 controller on I2C or SPI: ostrel.Panel shows PIL images, NumPy arrays
and panel-format bytes, sending only what changed, and ostrel.luma gives
luma.core a device of the panel for its canvas. Built for the ${OSTREL_BOARD}
board.")
# The loader's trigger is the library's.
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_CONTROL_EXTRA ${CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA})
unset(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA)
# The interpreter the extension was built for.
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
  "python3 (>= ${OSTREL_PYTHON_VERSION}), python3 (<< ${OSTREL_PYTHON_NEXT}), python3-pil")
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "python3-numpy, python3-luma.core")
# Each package its own synopsis, the first line of its description: CPack
# would put the one summary in front of both, unless it is CPack's default.
set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}
${CPACK_PACKAGE_DESCRIPTION}")
unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
