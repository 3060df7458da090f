"""Language identification with the Corvala Language Identifier.

    >>> import corvala_langid
    >>> result = corvala_langid.identify("Der schnelle braune Fuchs springt über den faulen Hund.")
    >>> result.language, result.reliable
    ('deu', True)

identify() answers against the shipped default set; an Identifier chooses its
languages by code (Identifier("eng,deu,fra"), Identifier(["zho"]), "all") and
identifies many texts in one call with identify_many(). spans() finds the
runs of one language in a mixed text, with each language's share. Answers are the same
as the corvala-lid tool's: they come from the same language layer
(libcorvala-language), which this package loads with ctypes.
"""

from ._identifier import (
    Candidate,
    Catalog,
    CatalogError,
    EngineError,
    Identifier,
    Language,
    ModuleFormatError,
    ModuleOpenError,
    Result,
    Share,
    Span,
    Spans,
    UnknownLanguageError,
    error_name,
    identify,
    shipped_modules_folder,
    spans,
)

__all__ = [
    "Candidate",
    "Catalog",
    "CatalogError",
    "EngineError",
    "Identifier",
    "Language",
    "ModuleFormatError",
    "ModuleOpenError",
    "Result",
    "Share",
    "Span",
    "Spans",
    "UnknownLanguageError",
    "error_name",
    "identify",
    "shipped_modules_folder",
    "spans",
]
