import os
from typing import Any, Literal, Union

import luma.core.device
from PIL.Image import Image

class sh1107(luma.core.device.device):
    mode: Literal["1"]
    size: tuple[int, int]
    width: int
    height: int
    rotate: int
    persist: bool
    def __init__(
        self,
        width: int = 128,
        height: int = 128,
        rotate: Literal[0, 1, 2, 3] = 0,
        config: Union[str, os.PathLike[str], None] = None,
        **settings: Any,
    ) -> None: ...
    def display(self, image: Image) -> None: ...
    def contrast(self, level: int) -> None: ...
    def show(self) -> None: ...
    def hide(self) -> None: ...
    def clear(self) -> None: ...
    def cleanup(self) -> None: ...
