#pragma once
// The relay server address check: which base addresses may be used, and
// the one normal form they are stored in.

#include <boost/asio/ip/address.hpp>

#include <string>
#include <string_view>

#include "core/expected.hpp"

namespace lumoth {

inline constexpr const char *kServerNotUrl = "服务地址格式错误";
inline constexpr const char *kServerExtraParts = "服务地址只能包含协议、主机和端口";
inline constexpr const char *kServerNoHost = "缺少主机名";
inline constexpr const char *kServerNeedsHttps = "公网必须使用 HTTPS；HTTP 仅限本机或私有局域网";

// The user's own computer or a private network: 10/8, 127/8, 172.16/12,
// 192.168/16, ::1 and fc00::/7. IPv4-mapped IPv6 addresses are not local.
bool is_local_address(const boost::asio::ip::address &address);

// The address as scheme, "://", host and a port other than the default, or
// one of the four sentences above. Plain http only towards a local host.
Expected<std::string> validate_server(std::string_view text);

} // namespace lumoth
