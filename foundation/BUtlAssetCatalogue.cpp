// The asset catalogue. Every record is binary and opens for reading, except the
// configuration and save files, which default to read/write.
#include "foundation/BUtlAsset.h"

// The folder words come first: the records below are built from them.
const BUtlString g_folderMINO("MINO");
// C++ builds the objects of one source file from top to bottom, so a new folder word must stand
// above the first record that uses it. Across source files no such order holds: a global built in
// another file cannot count on these words or records being ready in its own constructor.
const BUtlString g_folderBAKDROPS("BAKDROPS");
const BUtlString g_folderANISCR("ANISCR");
const BUtlString g_folderMENUS("MENUS");
const BUtlString g_folderMISC("MISC");
const BUtlString g_folderFONTS("FONTS");
const BUtlString g_folderSOUNDS("SOUNDS");
const BUtlString g_folderMUSIC("MUSIC");
const BUtlString g_folderNET("NET");
const BUtlString g_folderMTNWLD("MTNWLD");
const BUtlString g_folderFIREWLD("FIREWLD");
const BUtlString g_folderOCEANWLD("OCEANWLD");
const BUtlString g_folderICEWLD("ICEWLD");
const BUtlString g_folderFORSTWLD("FORSTWLD");
const BUtlString g_folderCLOUDWLD("CLOUDWLD");
const BUtlString g_folderMULTIWLD("MULTIWLD");
const BUtlString g_folderFLATWLD("FLATWLD");
const BUtlString g_folderORIGWLD("ORIGWLD");
const BUtlString g_folderMOVIES("MOVIES");
const BUtlString g_folderSCRIPTS("SCRIPTS");

// Shared by all the scene records below, so it too must be built before the first of them. The
// comparison is case-sensitive, so the capitals and the space are part of the name.
const BUtlString g_strSceneRoot("Scene Root");

// The numbers after the extension are, in order, per platform, per language and archived; after
// the mode comes binary. Here 1, 0, 0 puts the file under "PC" and "ANY_LANG".
const BUtlAsset g_assetVXConfig_INI(g_folderMISC, "VXConfig", ".INI", 1, 0, 0, BUtlOpenMode::ReadWrite, 1);
// Same flags and mode as the configuration record; these two are the only records here that
// default to ReadWrite.
const BUtlAsset g_assetVXPLINFO_DAT("", "VXPLINFO", ".DAT", 1, 0, 0, BUtlOpenMode::ReadWrite, 1);

// With both dependence flags 0, the path holds "ANY_PLAT" and "ANY_LANG", so one copy serves all.
// The final 1 selects binary mode for these .INI files as well; 0 would mean text mode.
const BUtlAsset g_assetMINOMOOD_INI(g_folderMINO, "MINOMOOD", ".INI", 0, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetMENUMOOD_INI(g_folderMINO, "MENUMOOD", ".INI", 0, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetPAIRMAP_INI(g_folderMINO, "PAIRMAP", ".INI", 0, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetARCMOOD_INI(g_folderMINO, "ARCMOOD", ".INI", 0, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetBLKCOLOR_INI(g_folderMINO, "BLKCOLOR", ".INI", 0, 0, 0, BUtlOpenMode::Read, 1);
// In a scene record the two numbers after the root name are per platform and per language, so 1, 0
// means "PC" and "ANY_LANG". Archived, mode and binary are not given, as the scene constructor
// sets them.
const BUtlSceneAsset g_assetCOLRGRID_NIF(g_folderMINO, "COLRGRID", ".NIF", g_strSceneRoot, 1, 0);
const BUtlSceneAsset g_assetMINOACC_NIF(g_folderMINO, "MINOACC", ".NIF", g_strSceneRoot, 1, 0);
const BUtlSceneAsset g_assetPORTRIP_NIF(g_folderMINO, "PORTRIP", ".NIF", g_strSceneRoot, 1, 0);
// From here to EYEALL.KF the platform flag is 0, unlike the three scenes above, so these files sit
// under "ANY_PLAT".
const BUtlSceneAsset g_assetMINOALL_NIF(g_folderMINO, "MINOALL", ".NIF", g_strSceneRoot, 0, 0);
const BUtlSceneAsset g_assetLP_MINO_NIF(g_folderMINO, "LP_MINO", ".NIF", g_strSceneRoot, 0, 0);
const BUtlSceneAsset g_assetLP_MINO2_NIF(g_folderMINO, "LP_MINO2", ".NIF", g_strSceneRoot, 0, 0);
const BUtlSceneAsset g_assetEYEALL_NIF(g_folderMINO, "EYEALL", ".NIF", g_strSceneRoot, 0, 0);
const BUtlSceneAsset g_assetLP_EYE_NIF(g_folderMINO, "LP_EYE", ".NIF", g_strSceneRoot, 0, 0);
// Shares its file name with the .NIF record above; only the extension tells the two files apart,
// which is why the object names carry it.
const BUtlSceneAsset g_assetMINOALL_KF(g_folderMINO, "MINOALL", ".KF", g_strSceneRoot, 0, 0);
const BUtlSceneAsset g_assetEYEALL_KF(g_folderMINO, "EYEALL", ".KF", g_strSceneRoot, 0, 0);
// A plain record although it is a .KF file like the two above, so it has no root name to ask for.
const BUtlAsset g_assetANIPAIR_KF(g_folderMINO, "ANIPAIR", ".KF", 0, 0, 0, BUtlOpenMode::Read, 1);
// File numbers start at 01 while indices start at 0, so file n is at index n - 1: MINOPP07 is at
// [6] and MINOPP10 at [9]. The size must agree with the extern declaration in the header, so
// adding a file means changing both.
const BUtlAsset g_assetMINOPP_KF[10] = {
    {g_folderMINO, "MINOPP01", ".KF", 0, 0, 0, BUtlOpenMode::Read, 1},
    {g_folderMINO, "MINOPP02", ".KF", 0, 0, 0, BUtlOpenMode::Read, 1},
    {g_folderMINO, "MINOPP03", ".KF", 0, 0, 0, BUtlOpenMode::Read, 1},
    {g_folderMINO, "MINOPP04", ".KF", 0, 0, 0, BUtlOpenMode::Read, 1},
    {g_folderMINO, "MINOPP05", ".KF", 0, 0, 0, BUtlOpenMode::Read, 1},
    {g_folderMINO, "MINOPP06", ".KF", 0, 0, 0, BUtlOpenMode::Read, 1},
    {g_folderMINO, "MINOPP07", ".KF", 0, 0, 0, BUtlOpenMode::Read, 1},
    {g_folderMINO, "MINOPP08", ".KF", 0, 0, 0, BUtlOpenMode::Read, 1},
    {g_folderMINO, "MINOPP09", ".KF", 0, 0, 0, BUtlOpenMode::Read, 1},
    {g_folderMINO, "MINOPP10", ".KF", 0, 0, 0, BUtlOpenMode::Read, 1},
};

// Archived is 0 because that flag marks data inside an archive; this record is for a file of its
// own, which the device registry can open.
const BUtlAsset g_assetANISCR_BAD(g_folderANISCR, "ANISCR", ".BAD", 0, 0, 0, BUtlOpenMode::Read, 1);

// Both dependence flags are 1 for all the backdrops, so each needs a copy in the "PC" path for
// every language folder in use.
const BUtlAsset g_assetIMENUBAK_NIF(g_folderBAKDROPS, "IMENUBAK", ".NIF", 1, 1, 0, BUtlOpenMode::Read, 1);
// Numbered from 00, so index and file number agree here, unlike in the MINOPP array: HIS04 is at
// [4], the last index.
const BUtlAsset g_assetHIS_NIF[5] = {
    {g_folderBAKDROPS, "HIS00", ".NIF", 1, 1, 0, BUtlOpenMode::Read, 1},
    {g_folderBAKDROPS, "HIS01", ".NIF", 1, 1, 0, BUtlOpenMode::Read, 1},
    {g_folderBAKDROPS, "HIS02", ".NIF", 1, 1, 0, BUtlOpenMode::Read, 1},
    {g_folderBAKDROPS, "HIS03", ".NIF", 1, 1, 0, BUtlOpenMode::Read, 1},
    {g_folderBAKDROPS, "HIS04", ".NIF", 1, 1, 0, BUtlOpenMode::Read, 1},
};
// Eight files, so the last valid index is 7, for RUL07.
const BUtlAsset g_assetRUL_NIF[8] = {
    {g_folderBAKDROPS, "RUL00", ".NIF", 1, 1, 0, BUtlOpenMode::Read, 1},
    {g_folderBAKDROPS, "RUL01", ".NIF", 1, 1, 0, BUtlOpenMode::Read, 1},
    {g_folderBAKDROPS, "RUL02", ".NIF", 1, 1, 0, BUtlOpenMode::Read, 1},
    {g_folderBAKDROPS, "RUL03", ".NIF", 1, 1, 0, BUtlOpenMode::Read, 1},
    {g_folderBAKDROPS, "RUL04", ".NIF", 1, 1, 0, BUtlOpenMode::Read, 1},
    {g_folderBAKDROPS, "RUL05", ".NIF", 1, 1, 0, BUtlOpenMode::Read, 1},
    {g_folderBAKDROPS, "RUL06", ".NIF", 1, 1, 0, BUtlOpenMode::Read, 1},
    {g_folderBAKDROPS, "RUL07", ".NIF", 1, 1, 0, BUtlOpenMode::Read, 1},
};
// Laid out like the RUL array, with the index equal to the file number and 7 as the last one.
const BUtlAsset g_assetCRE_NIF[8] = {
    {g_folderBAKDROPS, "CRE00", ".NIF", 1, 1, 0, BUtlOpenMode::Read, 1},
    {g_folderBAKDROPS, "CRE01", ".NIF", 1, 1, 0, BUtlOpenMode::Read, 1},
    {g_folderBAKDROPS, "CRE02", ".NIF", 1, 1, 0, BUtlOpenMode::Read, 1},
    {g_folderBAKDROPS, "CRE03", ".NIF", 1, 1, 0, BUtlOpenMode::Read, 1},
    {g_folderBAKDROPS, "CRE04", ".NIF", 1, 1, 0, BUtlOpenMode::Read, 1},
    {g_folderBAKDROPS, "CRE05", ".NIF", 1, 1, 0, BUtlOpenMode::Read, 1},
    {g_folderBAKDROPS, "CRE06", ".NIF", 1, 1, 0, BUtlOpenMode::Read, 1},
    {g_folderBAKDROPS, "CRE07", ".NIF", 1, 1, 0, BUtlOpenMode::Read, 1},
};
// The IMENU pair are plain records without a root name, whereas the PMENU pair below are scene
// records; code that calls GetRootName can take only the latter.
const BUtlAsset g_assetIMENU_NIF(g_folderMENUS, "IMENU", ".NIF", 1, 1, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetIMENUF_NIF(g_folderMENUS, "IMENUF", ".NIF", 1, 1, 0, BUtlOpenMode::Read, 1);
const BUtlSceneAsset g_assetPMENU_NIF(g_folderMENUS, "PMENU", ".NIF", g_strSceneRoot, 1, 1);
const BUtlSceneAsset g_assetPMENUF_NIF(g_folderMENUS, "PMENUF", ".NIF", g_strSceneRoot, 1, 1);
const BUtlSceneAsset g_assetPARCADE_NIF(g_folderMENUS, "PARCADE", ".NIF", g_strSceneRoot, 1, 1);
const BUtlSceneAsset g_assetPARCADEF_NIF(g_folderMENUS, "PARCADEF", ".NIF", g_strSceneRoot, 1, 1);
const BUtlSceneAsset g_assetSCORE_NIF(g_folderMENUS, "SCORE", ".NIF", g_strSceneRoot, 1, 1);
const BUtlSceneAsset g_assetMSCORE_NIF(g_folderMENUS, "MSCORE", ".NIF", g_strSceneRoot, 1, 1);
// This record and the next two have the language flag 0, unlike the menu records above, so they
// are found under "ANY_LANG" and one copy serves all languages.
const BUtlSceneAsset g_assetFSCORE_NIF(g_folderMENUS, "FSCORE", ".NIF", g_strSceneRoot, 1, 0);
const BUtlSceneAsset g_assetOSCORE_NIF(g_folderMENUS, "OSCORE", ".NIF", g_strSceneRoot, 1, 0);
const BUtlSceneAsset g_assetMFSCORE_NIF(g_folderMENUS, "MFSCORE", ".NIF", g_strSceneRoot, 1, 0);

// The world records depend on the platform but not on the language. They are plain records, so a
// loader cannot get a root name from them.
const BUtlAsset g_assetMTNWLD_NIF(g_folderMTNWLD, "MTNWLD", ".NIF", 1, 0, 0, BUtlOpenMode::Read, 1);
// The MID file lies in the folder of its world, not in one of its own; the other MID records below
// follow the same pattern.
const BUtlAsset g_assetMTNMID_NIF(g_folderMTNWLD, "MTNMID", ".NIF", 1, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetFIREWLD_NIF(g_folderFIREWLD, "FIREWLD", ".NIF", 1, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetFIREMID_NIF(g_folderFIREWLD, "FIREMID", ".NIF", 1, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetOCEANWLD_NIF(g_folderOCEANWLD, "OCEANWLD", ".NIF", 1, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetOCEANMID_NIF(g_folderOCEANWLD, "OCEANMID", ".NIF", 1, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetICEWLD_NIF(g_folderICEWLD, "ICEWLD", ".NIF", 1, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetICEMID_NIF(g_folderICEWLD, "ICEMID", ".NIF", 1, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetFORSTWLD_NIF(g_folderFORSTWLD, "FORSTWLD", ".NIF", 1, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetFORSTMID_NIF(g_folderFORSTWLD, "FORSTMID", ".NIF", 1, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetCLOUDWLD_NIF(g_folderCLOUDWLD, "CLOUDWLD", ".NIF", 1, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetCLOUDMID_NIF(g_folderCLOUDWLD, "CLOUDMID", ".NIF", 1, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetMULTIWLD_NIF(g_folderMULTIWLD, "MULTIWLD", ".NIF", 1, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetMULTIMID_NIF(g_folderMULTIWLD, "MULTIMID", ".NIF", 1, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetFLATWLD_NIF(g_folderFLATWLD, "FLATWLD", ".NIF", 1, 0, 0, BUtlOpenMode::Read, 1);
// The second file of this folder is named FLATMULTI, so a name formed by swapping WLD for MID
// would not find it.
const BUtlAsset g_assetFLATMULTI_NIF(g_folderFLATWLD, "FLATMULTI", ".NIF", 1, 0, 0, BUtlOpenMode::Read, 1);
// The one world folder here with a single scene record.
const BUtlAsset g_assetORIGWLD_NIF(g_folderORIGWLD, "ORIGWLD", ".NIF", 1, 0, 0, BUtlOpenMode::Read, 1);

// Each particle texture is stored in a world's folder, so the folder word, not the file name, says
// which world it lies with.
const BUtlAsset g_assetDUST_TGA(g_folderMTNWLD, "DUST", ".TGA", 1, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetSTAR_TGA(g_folderFIREWLD, "STAR", ".TGA", 1, 0, 0, BUtlOpenMode::Read, 1);
// Four separate objects, not an array as with the numbered backdrops, so code has to name each one
// and cannot index them.
const BUtlAsset g_assetFLOWER1_TGA(g_folderFORSTWLD, "FLOWER1", ".TGA", 1, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetFLOWER2_TGA(g_folderFORSTWLD, "FLOWER2", ".TGA", 1, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetFLOWER3_TGA(g_folderFORSTWLD, "FLOWER3", ".TGA", 1, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetFLOWER4_TGA(g_folderFORSTWLD, "FLOWER4", ".TGA", 1, 0, 0, BUtlOpenMode::Read, 1);

// The scripts depend on neither platform nor language, so all of them resolve under "ANY_PLAT" and
// "ANY_LANG".
const BUtlAsset g_assetGRD2001_VXS(g_folderSCRIPTS, "GRD2001", ".VXS", 0, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetCASCADE_VXS(g_folderSCRIPTS, "CASCADE", ".VXS", 0, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetHOTLINE_VXS(g_folderSCRIPTS, "HOTLINE", ".VXS", 0, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetTNT_VXS(g_folderSCRIPTS, "TNT", ".VXS", 0, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetSQUARE_VXS(g_folderSCRIPTS, "SQUARE", ".VXS", 0, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetCONNECT_VXS(g_folderSCRIPTS, "CONNECT", ".VXS", 0, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetORIGINAL_VXS(g_folderSCRIPTS, "ORIGINAL", ".VXS", 0, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetLEARNING_VXS(g_folderSCRIPTS, "LEARNING", ".VXS", 0, 0, 0, BUtlOpenMode::Read, 1);
// Six of the eight scripts above have a counterpart with a leading M; ORIGINAL and LEARNING have
// none, so code that pairs them must allow for that.
const BUtlAsset g_assetMGRD2001_VXS(g_folderSCRIPTS, "MGRD2001", ".VXS", 0, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetMCASCADE_VXS(g_folderSCRIPTS, "MCASCADE", ".VXS", 0, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetMHOTLINE_VXS(g_folderSCRIPTS, "MHOTLINE", ".VXS", 0, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetMTNT_VXS(g_folderSCRIPTS, "MTNT", ".VXS", 0, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetMSQUARE_VXS(g_folderSCRIPTS, "MSQUARE", ".VXS", 0, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetMCONNECT_VXS(g_folderSCRIPTS, "MCONNECT", ".VXS", 0, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetSAMPLE_VXS(g_folderSCRIPTS, "SAMPLE", ".VXS", 0, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetTEST_VXS(g_folderSCRIPTS, "TEST", ".VXS", 0, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetRIBBON_VXS(g_folderSCRIPTS, "RIBBON", ".VXS", 0, 0, 0, BUtlOpenMode::Read, 1);
// This name and the next are in mixed case and are stored as written, so the spelling matters
// wherever file names are case-sensitive.
const BUtlAsset g_assetRibbonMarathon_VXS(g_folderSCRIPTS, "RibbonMarathon", ".VXS", 0, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetEndure_VXS(g_folderSCRIPTS, "Endure", ".VXS", 0, 0, 0, BUtlOpenMode::Read, 1);

// Differs from REFCUBE below in the platform flag: this one is looked for under "PC", that one
// under "ANY_PLAT", though both use the MISC folder.
const BUtlAsset g_assetBLOKMESH_NIF(g_folderMISC, "BLOKMESH", ".NIF", 1, 0, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetREFCUBE_NIF(g_folderMISC, "REFCUBE", ".NIF", 0, 0, 0, BUtlOpenMode::Read, 1);
// The movies carry both flags, so each is looked up by platform and by language.
const BUtlAsset g_assetZMK_BIK(g_folderMOVIES, "ZMK", ".BIK", 1, 1, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetQRN_BIK(g_folderMOVIES, "QRN", ".BIK", 1, 1, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetLOGO_BIK(g_folderMOVIES, "LOGO", ".BIK", 1, 1, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetLEGAL_BIK(g_folderMOVIES, "LEGAL", ".BIK", 1, 1, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetINTRO_BIK(g_folderMOVIES, "INTRO", ".BIK", 1, 1, 0, BUtlOpenMode::Read, 1);
const BUtlAsset g_assetFINAL_BIK(g_folderMOVIES, "FINAL", ".BIK", 1, 1, 0, BUtlOpenMode::Read, 1);
// Opens for reading by default, unlike the VXConfig record, so a caller that wants to write it has
// to ask for another mode.
const BUtlAsset g_assetNET_INI(g_folderNET, "NET", ".INI", 0, 0, 0, BUtlOpenMode::Read, 1);
