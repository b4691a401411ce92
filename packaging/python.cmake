# python3-ostrel beside the other packages: the Python module, from the
# install rules of the component of that name. The module holds the library
# itself, so it needs none of ostrel's other packages.
list(APPEND CPACK_COMPONENTS_ALL python3-ostrel)
set(CPACK_DEBIAN_PYTHON3-OSTREL_PACKAGE_NAME python3-ostrel)
set(CPACK_DEBIAN_PYTHON3-OSTREL_PACKAGE_SECTION python)
set(CPACK_COMPONENT_PYTHON3-OSTREL_DESCRIPTION "128 x 128 SH1107 OLED panel from Python, with a luma.core device
The Python 3 module ostrel drives a 128 x 128 monochrome OLED module with an
SH1107 controller on I2C or SPI: ostrel.Panel shows PIL images, NumPy arrays
and panel-format bytes, sending only what changed, and ostrel.luma gives
luma.core a device of the panel for its canvas.
${_about}")
# The interpreter the extension was built for.
set(CPACK_DEBIAN_PYTHON3-OSTREL_PACKAGE_DEPENDS
  "python3 (>= ${OSTREL_PYTHON_VERSION}), python3 (<< ${OSTREL_PYTHON_NEXT}), python3-pil")
set(CPACK_DEBIAN_PYTHON3-OSTREL_PACKAGE_RECOMMENDS "python3-numpy, python3-luma.core")
