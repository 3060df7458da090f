"""The answer corvala-lid gives for a document: the best language, or "und"
when the text is too short or shares nothing with any module, and
whether it is reliable. The thresholds are the tool's (docs/ACCURACY.md)."""

import struct
from typing import Dict, List

from ._identifier import Candidate

MIN_CHARACTERS = 10
RELIABLE_CHARACTERS = 50
RELIABLE_SCORE = 0.10
RELIABLE_MARGIN = 0.05



def _f32(value: float) -> float:
    """The value rounded to a 32-bit float, as the tool compares them."""
    return struct.unpack("f", struct.pack("f", value))[0]


def json_score(score: float) -> float:
    """The shortest decimal that reads back as the same 32-bit float, as corvala-lid writes scores."""
    for digits in range(1, 10):
        candidate = float(f"{score:.{digits}g}")
        if _f32(candidate) == _f32(score):
            return candidate
    return score


def judge(text: str, candidates: List[Candidate]) -> Dict[str, object]:
    """The fields corvala-lid adds to a JSON line: lang, name, score, reliable."""
    verdict = {"lang": "und", "name": "", "score": 0.0, "reliable": False}
    if not candidates or candidates[0].score <= 0.0 or len(text) < MIN_CHARACTERS:
        return verdict
    best = candidates[0]
    next_other = next((c.score for c in candidates[1:] if c.iso639_3 != best.iso639_3), 0.0)
    margin = _f32(best.score - next_other)
    verdict.update(lang=best.iso639_3, name=best.name, score=best.score,
                   reliable=len(text) >= RELIABLE_CHARACTERS and best.score >= _f32(RELIABLE_SCORE)
                   and margin >= _f32(RELIABLE_MARGIN))
    return verdict
