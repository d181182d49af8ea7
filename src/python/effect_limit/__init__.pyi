# Types of effect_limit's functions.  A scalar call gives a float; an array
# call gives an ndarray of the broadcast shape (a pandas Series, or for
# upper_limits a DataFrame, for a Series argument).
from typing import Any, Literal, NamedTuple, Optional, Sequence, Union, overload

import numpy as np
import numpy.typing as npt

from .posterior import posterior_density as posterior_density

__version__: str
max_Nm: int
default_levels: tuple[float, float, float]
search_ends: tuple[str, str, str]

_Real = Union[int, float, np.integer[Any], np.floating[Any]]
_Arithmetic = Literal["exact", "legacy"]

class LimitResult(NamedTuple):
    limit: Any
    end: Any

@overload
def upper_limit(
    Nm: _Real,
    b: _Real,
    cl: _Real = ...,
    *,
    arithmetic: _Arithmetic = ...,
    threads: Optional[int] = ...,
) -> float: ...
@overload
def upper_limit(
    Nm: npt.ArrayLike,
    b: npt.ArrayLike,
    cl: npt.ArrayLike = ...,
    *,
    arithmetic: _Arithmetic = ...,
    threads: Optional[int] = ...,
) -> Any: ...
def upper_limit_result(
    Nm: npt.ArrayLike,
    b: npt.ArrayLike,
    cl: npt.ArrayLike = ...,
    *,
    arithmetic: _Arithmetic = ...,
    threads: Optional[int] = ...,
) -> LimitResult: ...
def upper_limits(
    Nm: npt.ArrayLike,
    b: npt.ArrayLike,
    cl: Sequence[float] | npt.ArrayLike = ...,
    *,
    arithmetic: _Arithmetic = ...,
    threads: Optional[int] = ...,
) -> Any: ...
