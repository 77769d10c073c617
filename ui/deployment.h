#pragma once
// Deployment values: the addresses the links open, the referral tag of web page 1 and the
// maker's instant-messaging account number. Set here and nowhere else.

namespace ui {

#define UI_REFERRAL_TAG "zorvan2013"
#define UI_ACCOUNT_NUMBER "10000"

inline constexpr char kWebPage1[] = "https://portal.example.com/?" UI_REFERRAL_TAG;
inline constexpr char kWebPage2[] = "http://zorvan.files.example.net/";
inline constexpr char kAccountNumber[] = UI_ACCOUNT_NUMBER;
// The text of 透明标签4, which the chat link opens.
inline constexpr char kChatLink[] = "tencent://Message/?Uin=" UI_ACCOUNT_NUMBER;

}  // namespace ui
