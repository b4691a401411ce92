import os
from types import TracebackType
from typing import Any, Final, Literal, Union

from PIL.Image import Image

_Buffer = Union[bytes, bytearray, memoryview]
# A PIL image, a NumPy array of shape (128, 128), or 2048 bytes in the panel format.
Picture = Union[Image, _Buffer, Any]
Setting = Union[int, bool, str]

__version__: Final[str]
WIDTH: Final[int]
HEIGHT: Final[int]
IMAGE_BYTES: Final[int]
SETTINGS: Final[tuple[str, ...]]

class Error(OSError): ...

def find_config() -> str | None: ...

class Panel:
    def __init__(
        self,
        config: Union[str, bytes, os.PathLike[str], None] = None,
        *,
        board: str = ...,
        bus: Literal["i2c", "spi"] = ...,
        i2c_bus: int = ...,
        address: int = ...,
        i2c_hz: int = ...,
        spi_hz: int = ...,
        rst_pin: int = ...,
        dc_pin: int = ...,
        cs_pin: int = ...,
        offset: int = ...,
        start_line: int = ...,
        multiplex: int = ...,
        clock_divide: int = ...,
        dcdc: int = ...,
        contrast: int = ...,
        flip_x: Setting = ...,
        flip_y: Setting = ...,
        rotate: Literal[0, 90, 180, 270] = ...,
        invert: Setting = ...,
        keep_on_exit: Setting = ...,
    ) -> None: ...
    def show(self, picture: Picture, *, dither: bool = False) -> None: ...
    def show_full(self, picture: Picture, *, dither: bool = False) -> None: ...
    def clear(self) -> None: ...
    contrast: int
    power: bool
    invert: bool
    @property
    def bit_times(self) -> int: ...
    @property
    def closed(self) -> bool: ...
    def close(self) -> None: ...
    def __enter__(self) -> Panel: ...
    def __exit__(
        self,
        exc_type: type[BaseException] | None,
        exc: BaseException | None,
        traceback: TracebackType | None,
    ) -> Literal[False]: ...
