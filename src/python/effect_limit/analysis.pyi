# Types of effect_limit's credible intervals and expected limits.  Scalar
# arguments give floats; array arguments give ndarrays of the broadcast shape
# (pandas Series, or DataFrames for the expected limits, for a Series
# argument).
from typing import Any, Literal, NamedTuple, Optional, overload

import numpy.typing as npt

intervals: tuple[str, str, str]
expected_bands: tuple[int, int, int, int, int]
expected_quantiles: tuple[float, float, float, float, float]

_Interval = Literal["upper", "central", "shortest"]
_BackgroundPrior = Literal["gamma", "normal", "lognormal"]
_EfficiencyPrior = Literal["gamma", "lognormal"]
_Errors = Literal["raise", "nan"]

class CredibleInterval(NamedTuple):
    lower: Any
    upper: Any

class ExpectedLimits(NamedTuple):
    limit: Any
    Nm: Any

@overload
def credible_interval(
    Nm: npt.ArrayLike,
    b: Optional[npt.ArrayLike] = ...,
    cl: npt.ArrayLike = ...,
    *,
    interval: _Interval = ...,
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
) -> CredibleInterval: ...
@overload
def credible_interval(
    Nm: npt.ArrayLike,
    b: Optional[npt.ArrayLike] = ...,
    cl: npt.ArrayLike = ...,
    *,
    interval: _Interval = ...,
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
) -> tuple[CredibleInterval, Any]: ...
def expected_limits(
    b: Optional[npt.ArrayLike] = ...,
    cl: npt.ArrayLike = ...,
    *,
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
def expected_limits_result(
    b: Optional[npt.ArrayLike] = ...,
    cl: npt.ArrayLike = ...,
    *,
    b_sd: npt.ArrayLike = ...,
    b_prior: _BackgroundPrior = ...,
    eff: npt.ArrayLike = ...,
    eff_sd: npt.ArrayLike = ...,
    eff_prior: _EfficiencyPrior = ...,
    Noff: Optional[npt.ArrayLike] = ...,
    tau: Optional[npt.ArrayLike] = ...,
    threads: Optional[int] = ...,
) -> ExpectedLimits: ...
