/*
 * Keeps these texts as compile-time constants in one place, so a change here reaches every window
 * that uses them with the next build.
 */
#pragma once
// Name, version and maker of the program as the windows show them.

constexpr const char* kProgramName = "KTR4820 Batteryless Temperature Measurement";
constexpr const char* kProgramVersion = "1.0";

constexpr const char* kMakerCompany = "Ostrelon GmbH";
constexpr const char* kMakerSlogan = "Sensing made simple";
constexpr const char* kMakerAddress = "Musterweg 12, 99999 Beispielstadt";
constexpr const char* kMakerPhone = "Tel. +49 (0)000 000000-0";
constexpr const char* kMakerWebAddress = "www.ostrelon.example.com";
constexpr const char* kMakerSupportAddress = "support.ostrelon.example.com";
// Carries its scheme, unlike the two bare host names above.
constexpr const char* kProductPageUrl = "https://www.ostrelon.example.com/products/ktr4820";
