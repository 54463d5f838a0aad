#pragma once

// Constants of this build: the converter variant it prepares.
namespace Build_Identity {
inline constexpr const char* Software_Code = "CF52018";
inline constexpr const char* Device_Description = "IEC61850 Server / Ethernet - Converter";
inline constexpr const char* Main_Window_Title = "Norvik - Configurator CF52018 - IEC61850 Server / Ethernet ";
inline constexpr const char* Software_Version = "1.000";
inline constexpr const char* Document_Code = "UM52018";
// The maker's web site (a build setting) and the home page reached from the web label
// and the About box.
inline constexpr const char* Web_Site = TESSARA_WEB_SITE;
inline constexpr const char* Home_Page_Path = "/HOME/default.asp?frompg=CF52018";
} // namespace Build_Identity
