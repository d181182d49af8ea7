# Types of effect_limit's functions.  A scalar call gives a float; an array
# call gives an ndarray of the broadcast shape (a pandas Series, or for
# upper_limits a DataFrame, for a Series argument).
from typing import Any, Literal, NamedTuple, Optional, Sequence, Union, overload

import numpy as np
import numpy.typing as npt

from .analysis import CredibleInterval as CredibleInterval
from .analysis import ExpectedLimits as ExpectedLimits
from .analysis import credible_interval as credible_interval
from .analysis import expected_bands as expected_bands
from .analysis import expected_limits as expected_limits
from .analysis import expected_limits_result as expected_limits_result
from .analysis import expected_quantiles as expected_quantiles
from .analysis import intervals as intervals
from .posterior import posterior_density as posterior_density

__version__: str
max_Nm: int
default_levels: tuple[float, float, float]
search_ends: tuple[str, str, str]
background_priors: tuple[str, str, str]
efficiency_priors: tuple[str, str]
error_modes: tuple[str, str]

_Real = Union[int, float, np.integer[Any], np.floating[Any]]
_Arithmetic = Literal["exact", "legacy"]
_BackgroundPrior = Literal["gamma", "normal", "lognormal"]
_EfficiencyPrior = Literal["gamma", "lognormal"]
_Errors = Literal["raise", "nan"]
_Level = Union[_Real, str]

class LimitResult(NamedTuple):
    limit: Any
    end: Any

@overload
def upper_limit(
    Nm: _Real,
    b: Optional[_Real] = ...,
    cl: _Level = ...,
    *,
    arithmetic: _Arithmetic = ...,
    b_sd: _Real = ...,
    b_prior: _BackgroundPrior = ...,
    eff: _Real = ...,
    eff_sd: _Real = ...,
    eff_prior: _EfficiencyPrior = ...,
    Noff: Optional[_Real] = ...,
    tau: Optional[_Real] = ...,
    threads: Optional[int] = ...,
    errors: _Errors = ...,
    reasons: Literal[False] = ...,
) -> float: ...
@overload
def upper_limit(
    Nm: npt.ArrayLike,
    b: Optional[npt.ArrayLike] = ...,
    cl: npt.ArrayLike = ...,
    *,
    arithmetic: _Arithmetic = ...,
    b_sd: npt.ArrayLike = ...,
    b_prior: _BackgroundPrior = ...,
    eff: npt.ArrayLike = ...,
    eff_sd: npt.ArrayLike = ...,
    eff_prior: _EfficiencyPrior = ...,
    Noff: Optional[npt.ArrayLike] = ...,
    tau: Optional[npt.ArrayLike] = ...,
    threads: Optional[int] = ...,
    errors: _Errors = ...,
    reasons: Literal[False] = ...,
) -> Any: ...
@overload
def upper_limit(
    Nm: npt.ArrayLike,
    b: Optional[npt.ArrayLike] = ...,
    cl: npt.ArrayLike = ...,
    *,
    arithmetic: _Arithmetic = ...,
    b_sd: npt.ArrayLike = ...,
    b_prior: _BackgroundPrior = ...,
    eff: npt.ArrayLike = ...,
    eff_sd: npt.ArrayLike = ...,
    eff_prior: _EfficiencyPrior = ...,
    Noff: Optional[npt.ArrayLike] = ...,
    tau: Optional[npt.ArrayLike] = ...,
    threads: Optional[int] = ...,
    errors: _Errors = ...,
    reasons: Literal[True],
) -> tuple[Any, Any]: ...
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
    b: Optional[npt.ArrayLike] = ...,
    cl: Sequence[float] | npt.ArrayLike = ...,
    *,
    arithmetic: _Arithmetic = ...,
    b_sd: npt.ArrayLike = ...,
    b_prior: _BackgroundPrior = ...,
    eff: npt.ArrayLike = ...,
    eff_sd: npt.ArrayLike = ...,
    eff_prior: _EfficiencyPrior = ...,
    Noff: Optional[npt.ArrayLike] = ...,
    tau: Optional[npt.ArrayLike] = ...,
    threads: Optional[int] = ...,
    errors: _Errors = ...,
    reasons: bool = ...,
) -> Any: ...
