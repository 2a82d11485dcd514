// The bytes of VXConfig.INI as the configuration program writes them, for the
// tests of its save and of its dialogs.
#pragma once

#include <string>

// The record's chapters as a fresh save writes them, defaults with the Medium
// preset: keys in byte order, booleans upper case, floats with six decimals.
inline const std::string kMinos =
    "[MINOS]\r\nBACKGROUNDMINOS=TRUE\r\nLODAcc1=1000.000000\r\nLODBody1=0.000000\r\nLODBody2=1001.000000\r\n"
    "LODBody3=1002.000000\r\nLODEye1=1000.000000\r\nLODEye2=1002.000000\r\nPERSONAL=TRUE\r\nSHADOW=FALSE\r\n"
    "SHADOWSIZE=2\r\n";
inline const std::string kGuid = "GUID=2757121064:14699:9527:27:93:56:24:54:11:170:221\r\n";
inline const std::string kPlayer1 = "[PLAYER01]\r\nCANCEL=10\r\nDOWN=40\r\n" + kGuid +
                             "HARDDROP=32\r\nHOLD=16\r\nLEFT=37\r\nRIGHT=39\r\nROTATELEFT=17\r\nROTATERIGHT=38\r\n"
                             "SELECT=13\r\nSOFTDROP=40\r\nSTART=112\r\nUP=38\r\n";
inline const std::string kPlayer2 = "[PLAYER02]\r\nCANCEL=123\r\nDOWN=101\r\n" + kGuid +
                             "HARDDROP=96\r\nHOLD=97\r\nLEFT=100\r\nRIGHT=102\r\nROTATELEFT=103\r\nROTATERIGHT=104\r\n"
                             "SELECT=22\r\nSOFTDROP=101\r\nSTART=106\r\nUP=104\r\n";
inline const std::string kZeroKeys = "CANCEL=0\r\nDOWN=0\r\n" + kGuid +
                              "HARDDROP=0\r\nHOLD=0\r\nLEFT=0\r\nRIGHT=0\r\nROTATELEFT=0\r\nROTATERIGHT=0\r\n"
                              "SELECT=0\r\nSOFTDROP=0\r\nSTART=0\r\nUP=0\r\n";
inline const std::string kPlayer3 = "[PLAYER03]\r\n" + kZeroKeys;
inline const std::string kPlayer4 = "[PLAYER04]\r\n" + kZeroKeys;
inline const std::string kSystem = "[SYSTEM]\r\nDEBUGKEYS=FALSE\r\nMOVIES=TRUE\r\nPERFORMANCE=1\r\nSOFTRENDER=FALSE\r\n";
inline const std::string kWorlds =
    "[WORLDS]\r\nFLATBLOCKS=FALSE\r\nFLATMENUS=FALSE\r\nFLATWORLD=FALSE\r\nHUDSCOREBOARD=FALSE\r\nLINECLEARS=FALSE\r\n"
    "MEDIUMWORLD=TRUE\r\nMUSIC=TRUE\r\nPRELOADVXSSOUNDS=TRUE\r\nRIPPLE=TRUE\r\nSOUND=TRUE\r\n";

// A file made from nothing: each chapter after an empty line, in byte order.
inline const std::string kFreshMedium = "\r\n" + kMinos + "\r\n" + kPlayer1 + "\r\n" + kPlayer2 + "\r\n" + kPlayer3 +
                                 "\r\n" + kPlayer4 + "\r\n" + kSystem + "\r\n" + kWorlds;

