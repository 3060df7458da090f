// The application's fixed texts that name the maker and the product: web
// addresses, the copyright line and the help text's contact block.
#pragma once

namespace appinfo {

inline constexpr char kMakerWebSite[] = "https://www.corvala.example/";
inline constexpr char kProductWebSite[] = "https://langid.corvala.example/";
inline constexpr char kCopyright[] = "Copyright (c) 2026 Corvala International";
inline constexpr char kMakerName[] = "Corvala International";
inline constexpr char kMakerTelephone[] = "+1 555 0100";
inline constexpr char kMakerEmail[] = "langid@corvala.example";

}  // namespace appinfo
