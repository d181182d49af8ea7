# The compiled core; effect_limit wraps it.
import enum
from typing import Optional, Union

import numpy as np
import numpy.typing as npt

__version__: str
max_Nm: int

def upper_limit_each(
    Nm: npt.NDArray[np.int64],
    b: npt.NDArray[np.float64],
    cl: npt.NDArray[np.float64],
    legacy: bool,
    threads: int,
    n: Optional[int] = None,
) -> tuple[npt.NDArray[np.float64], npt.NDArray[np.uint8]]: ...
def upper_limits_each(
    Nm: npt.NDArray[np.int64],
    b: npt.NDArray[np.float64],
    cl: npt.NDArray[np.float64],
    legacy: bool,
    threads: int,
    n: Optional[int] = None,
) -> tuple[npt.NDArray[np.float64], npt.NDArray[np.uint8]]: ...

expected_bands: tuple[tuple[int, float], ...]

class shape(enum.Enum):
    gamma: int
    normal: int
    lognormal: int

class interval(enum.Enum):
    upper: int
    central: int
    shortest: int

# None, or (index, message) of the first refusal; with collect, every (index, message).
_Failure = Union[None, tuple[int, str], list[tuple[int, str]]]

def analysis_upper_limit_each(
    n: int,
    Nm: npt.NDArray[np.int64],
    b: npt.NDArray[np.float64],
    b_sd: npt.NDArray[np.float64],
    b_shape: shape,
    sideband: bool,
    Noff: npt.NDArray[np.int64],
    tau: npt.NDArray[np.float64],
    eff: npt.NDArray[np.float64],
    eff_sd: npt.NDArray[np.float64],
    eff_shape: shape,
    cl: npt.NDArray[np.float64],
    threads: int,
    collect: bool = ...,
) -> tuple[npt.NDArray[np.float64], _Failure]: ...
def credible_interval_each(
    n: int,
    Nm: npt.NDArray[np.int64],
    b: npt.NDArray[np.float64],
    b_sd: npt.NDArray[np.float64],
    b_shape: shape,
    sideband: bool,
    Noff: npt.NDArray[np.int64],
    tau: npt.NDArray[np.float64],
    eff: npt.NDArray[np.float64],
    eff_sd: npt.NDArray[np.float64],
    eff_shape: shape,
    cl: npt.NDArray[np.float64],
    kind: interval,
    threads: int,
    collect: bool = ...,
) -> tuple[npt.NDArray[np.float64], npt.NDArray[np.float64], _Failure]: ...
def expected_limits_each(
    n: int,
    b: npt.NDArray[np.float64],
    b_sd: npt.NDArray[np.float64],
    b_shape: shape,
    sideband: bool,
    Noff: npt.NDArray[np.int64],
    tau: npt.NDArray[np.float64],
    eff: npt.NDArray[np.float64],
    eff_sd: npt.NDArray[np.float64],
    eff_shape: shape,
    cl: npt.NDArray[np.float64],
    threads: int,
    collect: bool = ...,
) -> tuple[npt.NDArray[np.float64], npt.NDArray[np.int64], _Failure]: ...
