#pragma once
// Every text the transport answers a page with, in one place.

namespace lumoth::relay_text {

inline constexpr const char *kConnectTimeout = "服务连接超时";
inline constexpr const char *kConnectFailed = "无法建立安全连接，请检查服务地址";
inline constexpr const char *kReplaced = "连接已更换";
inline constexpr const char *kNetworkError = "NETWORK_ERROR";
inline constexpr const char *kUpdateRequired = "UPDATE_REQUIRED";
inline constexpr const char *kAuthSendFailed = "身份发送失败";
inline constexpr const char *kMessageTooLong = "消息太长";
inline constexpr const char *kDisconnected = "连接已断开";
inline constexpr const char *kQueueFullOrGone = "发送队列已满或已断开";

} // namespace lumoth::relay_text
