# The compiled core; effect_limit wraps it.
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
) -> tuple[npt.NDArray[np.float64], npt.NDArray[np.uint8]]: ...
def upper_limits_each(
    Nm: npt.NDArray[np.int64],
    b: npt.NDArray[np.float64],
    cl: npt.NDArray[np.float64],
    legacy: bool,
    threads: int,
) -> tuple[npt.NDArray[np.float64], npt.NDArray[np.uint8]]: ...
