"""The Identifier class over one engine handle."""

import ctypes
import threading
from pathlib import Path
from typing import List, NamedTuple, Optional, Tuple

from ._library import LanguageIDListT, load_library

_library = None
_library_path = None

LI_OK = 0
LI_ERROR_NO_MEMORY = -1
LI_ERROR_MODULE_READ = -3
LI_ERROR_MODULE_OPEN = -11
_PIECE = 1 << 30  # the engine takes 32-bit lengths


class EngineError(Exception):
    """An error code from the engine that has no more specific class."""

    def __init__(self, message: str, code: int):
        super().__init__(message)
        self.code = code


class ModuleOpenError(EngineError, OSError):
    """A language module file could not be opened (-11)."""


class ModuleFormatError(EngineError, ValueError):
    """A language module is incomplete or not a module (-3)."""


class Candidate(NamedTuple):
    name: str
    iso639_3: str
    id: int
    score: float


def _engine():
    global _library, _library_path
    if _library is None:
        _library, _library_path = load_library()
    return _library


def default_modules_folder() -> Path:
    """The shipped modules: the checkout's modules/ or the installed share folder."""
    _engine()
    candidates = []
    here = Path(__file__).resolve()
    if len(here.parents) > 3:
        candidates.append(here.parents[3] / "modules")  # a checkout
    path = Path(_library_path)
    if path.is_absolute():
        for parent in path.parents:
            candidates.append(parent / "modules")
            candidates.append(parent / "share" / "corvala-langid" / "modules")
    for folder in candidates:
        if (folder / "languages.tsv").exists():
            return folder
    raise FileNotFoundError("cannot find the shipped language modules")


def _read_table(folder: Path) -> dict:
    """languages.tsv: identifier -> (ISO 639-3 code, file name)."""
    table = {}
    lines = (folder / "languages.tsv").read_text(encoding="utf-8").splitlines()
    for line in lines[1:]:
        fields = line.split("\t")
        if len(fields) >= 5:
            table[int(fields[0])] = (fields[1], fields[4])
    return table


def _header_iso(path: str) -> str:
    """The ISO 639-3 code in a module's header, where corvala-lid wrote one."""
    try:
        with open(path, "rb") as module:
            header = module.read(18)
    except OSError:
        return "und"
    if len(header) == 18 and header[:8] == b"CORVLID\0":
        code = header[10:18].split(b"\0", 1)[0].decode("ascii", "replace")
        return code or "und"
    return "und"


def _raise_for(code: int, path: str) -> None:
    if code == LI_OK:
        return
    if code == LI_ERROR_MODULE_OPEN:
        raise ModuleOpenError(f"{path}: the language module cannot be opened (-11)", code)
    if code == LI_ERROR_MODULE_READ:
        raise ModuleFormatError(f"{path}: the language module is incomplete or invalid (-3)", code)
    if code == LI_ERROR_NO_MEMORY:
        raise MemoryError(f"{path}: the engine ran out of memory (-1)")
    raise EngineError(f"{path}: engine error {code}", code)


class Identifier:
    """One engine identifier: its languages and its current document.

    Never use one Identifier from two threads at once: a lock serialises the
    calls, so give each thread an Identifier of its own to run in parallel.
    """

    def __init__(self):
        self._engine = _engine()
        self._lock = threading.Lock()
        error = ctypes.c_int32(0)
        self._handle = self._engine.liCreateLanguageIdentifier(0, 0, ctypes.byref(error))
        if not self._handle:
            raise MemoryError("the engine could not create an identifier (-1)")
        self._iso_by_id = {}

    def close(self) -> None:
        with self._lock:
            if self._handle:
                error = ctypes.c_int32(0)
                self._engine.liDeleteLanguageIdentifier(self._handle, ctypes.byref(error))
                self._handle = None

    def __enter__(self):
        return self

    def __exit__(self, *exc_info):
        self.close()

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass

    def _checked_handle(self):
        if not self._handle:
            raise ValueError("the Identifier is closed")
        return self._handle

    def open_language(self, path, iso639_3: Optional[str] = None) -> Tuple[str, int]:
        """Loads a module; returns its name and identifier."""
        path = str(path)
        name = ctypes.create_string_buffer(80)
        language_id = ctypes.c_int32(0)
        error = ctypes.c_int32(0)
        with self._lock:
            self._engine.liOpenLanguage(self._checked_handle(), path.encode(), name, ctypes.byref(language_id),
                                        ctypes.byref(error))
        _raise_for(error.value, path)
        self._iso_by_id[language_id.value] = iso639_3 or _header_iso(path)
        return name.value.decode("utf-8", "replace"), language_id.value

    def close_language(self, name: Optional[str] = None, id: int = 0) -> None:
        """Closes the most recently opened language with this identifier, or this exact name."""
        if not id and name is None:
            raise ValueError("close_language needs a name or an id")
        error = ctypes.c_int32(0)
        with self._lock:
            self._engine.liCloseLanguage(self._checked_handle(), None if name is None else name.encode(), id,
                                         ctypes.byref(error))
        _raise_for(error.value, name or str(id))

    def _load_folder(self, folder: Path, only_default: bool) -> List[Tuple[str, int]]:
        table = _read_table(folder)
        files = {file: (language_id, iso) for language_id, (iso, file) in table.items()}
        if only_default:
            chosen = [line for line in (folder / "default.txt").read_text(encoding="utf-8").splitlines()
                      if line and not line.startswith("#")]
        else:
            chosen = sorted(files)
        opened = []
        for file in chosen:
            _, iso = files.get(file, (0, "und"))
            opened.append(self.open_language(folder / file, iso))
        return opened

    def load_default(self, folder=None) -> List[Tuple[str, int]]:
        """Opens the shipped default set; returns (name, id) of each module."""
        return self._load_folder(Path(folder) if folder else default_modules_folder(), only_default=True)

    def load_all(self, folder=None) -> List[Tuple[str, int]]:
        """Opens every shipped module."""
        return self._load_folder(Path(folder) if folder else default_modules_folder(), only_default=False)

    def identify(self, text: str, top: int = 4) -> List[Candidate]:
        """The best languages for the text, best first (at most `top`, 1 to 4)."""
        if not 1 <= top <= 4:
            raise ValueError("top must be from 1 to 4")
        data = text.encode("utf-8", "replace") if isinstance(text, str) else bytes(text)
        error = ctypes.c_int32(0)
        result = LanguageIDListT()
        with self._lock:
            handle = self._checked_handle()
            self._engine.liStartDocument(handle, ctypes.byref(error))
            if error.value != LI_OK:
                _raise_for(error.value, "document")
            for offset in range(0, len(data), _PIECE):
                piece = data[offset:offset + _PIECE]
                self._engine.liAnalyzeDocumentText(handle, piece, len(piece), 1, ctypes.byref(error))
            self._engine.liEndDocument(handle, ctypes.byref(result), ctypes.byref(error))
        if error.value == LI_ERROR_NO_MEMORY:
            raise MemoryError("the engine ran out of memory while counting the text (-1)")
        candidates = []
        for entry in result.Languages[: min(result.NumLanguages, top)]:
            candidates.append(Candidate(entry.LanguageName.decode("utf-8", "replace"),
                                        self._iso_by_id.get(entry.LanguageID, "und"), entry.LanguageID,
                                        float(entry.Score)))
        return candidates
