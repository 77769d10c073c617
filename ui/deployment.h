#pragma once
// Deployment values: the addresses the links open and the maker's instant-messaging account.
// Set here and nowhere else.

namespace ui {

#define UI_ACCOUNT_NUMBER "10000"

inline constexpr char kWebPage1[] = "https://portal.example.com/?zorvan2013";
inline constexpr char kWebPage2[] = "http://zorvan.files.example.net/";
inline constexpr char kAccountNumber[] = UI_ACCOUNT_NUMBER;
// The text of 透明标签4, which the chat link opens.
inline constexpr char kChatLink[] = "tencent://Message/?Uin=" UI_ACCOUNT_NUMBER;

}  // namespace ui
