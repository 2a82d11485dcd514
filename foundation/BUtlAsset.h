// Asset records: what the device registry needs to find a data file of the game
// (folder, name, extension, platform and language dependence, default open mode,
// binary or text), and for scenes the name of the scene's root node.
//
// The catalogue below is the game's set of records: named global objects, built
// before main and never changed, which code refers to directly (there is no
// lookup by name). Names are g_asset<file name>_<extension>; a run of numbered
// files is one array in number order (g_assetHIS_NIF[3] is HIS03, and
// g_assetMINOPP_KF[0] is MINOPP01).
#pragma once

#include <cstdint>

#include "foundation/BUtlOpenMode.h"
#include "foundation/BUtlString.h"

class BUtlAsset {
public:
    // extension: "" stays empty, ".INI" is kept, "INI" becomes ".INI".
    // folder: one folder name without separators, or empty.
    // defaultOpenMode: BUtlOpenMode; binary 0 means text mode.
    BUtlAsset(const BUtlString& folder, const BUtlString& fileName, const BUtlString& extension,
              uint32_t perPlatform, uint32_t perLanguage, uint32_t archived, uint32_t defaultOpenMode,
              uint32_t binary);
    virtual ~BUtlAsset();

    const BUtlString& GetFolder() const { return m_folder; }
    const BUtlString& GetFileName() const { return m_fileName; }
    const BUtlString& GetExtension() const { return m_extension; }
    uint32_t GetDefaultOpenMode() const { return m_defaultOpenMode; }
    // Inside an archive rather than a file of its own: no full path, and the
    // device registry refuses to open, create or load it.
    bool IsArchived() const { return m_archived != 0; }
    bool IsBinary() const { return m_binary != 0; }
    // The path holds the language folder, else "ANY_LANG".
    bool IsPerLanguage() const { return m_perLanguage != 0; }
    // The path holds the platform folder "PC", else "ANY_PLAT".
    bool IsPerPlatform() const { return m_perPlatform != 0; }

private:
    uint32_t m_defaultOpenMode;
    uint32_t m_archived;
    uint32_t m_binary;
    uint32_t m_perLanguage;
    uint32_t m_perPlatform;
    BUtlString m_fileName;
    BUtlString m_extension;
    BUtlString m_folder;
};

// A scene file: always read-only, binary and not archived.
class BUtlSceneAsset : public BUtlAsset {
public:
    BUtlSceneAsset(const BUtlString& folder, const BUtlString& fileName, const BUtlString& extension,
                   const BUtlString& rootName, uint32_t perPlatform, uint32_t perLanguage);
    ~BUtlSceneAsset() override;

    // The name of the node that is the scene's root (compared case-sensitively).
    BUtlString GetRootName() const { return m_rootName; }

private:
    BUtlString m_rootName;
};

// Folder words.
extern const BUtlString g_folderMINO;
extern const BUtlString g_folderBAKDROPS;
extern const BUtlString g_folderANISCR;
extern const BUtlString g_folderMENUS;
extern const BUtlString g_folderMISC;
extern const BUtlString g_folderFONTS;
extern const BUtlString g_folderSOUNDS;
extern const BUtlString g_folderMUSIC;
extern const BUtlString g_folderNET;
extern const BUtlString g_folderMTNWLD;
extern const BUtlString g_folderFIREWLD;
extern const BUtlString g_folderOCEANWLD;
extern const BUtlString g_folderICEWLD;
extern const BUtlString g_folderFORSTWLD;
extern const BUtlString g_folderCLOUDWLD;
extern const BUtlString g_folderMULTIWLD;
extern const BUtlString g_folderFLATWLD;
extern const BUtlString g_folderORIGWLD;
extern const BUtlString g_folderMOVIES;
extern const BUtlString g_folderSCRIPTS;

// The root node name of every catalogued scene record.
extern const BUtlString g_strSceneRoot;

// Configuration and player save file (both default to read/write).
extern const BUtlAsset g_assetVXConfig_INI;
extern const BUtlAsset g_assetVXPLINFO_DAT;

// Mino behaviour, scenes and animations.
extern const BUtlAsset g_assetMINOMOOD_INI;
extern const BUtlAsset g_assetMENUMOOD_INI;
extern const BUtlAsset g_assetPAIRMAP_INI;
extern const BUtlAsset g_assetARCMOOD_INI;
extern const BUtlAsset g_assetBLKCOLOR_INI;
extern const BUtlSceneAsset g_assetCOLRGRID_NIF;
extern const BUtlSceneAsset g_assetMINOACC_NIF;
extern const BUtlSceneAsset g_assetPORTRIP_NIF;
extern const BUtlSceneAsset g_assetMINOALL_NIF;
extern const BUtlSceneAsset g_assetLP_MINO_NIF;
extern const BUtlSceneAsset g_assetLP_MINO2_NIF;
extern const BUtlSceneAsset g_assetEYEALL_NIF;
extern const BUtlSceneAsset g_assetLP_EYE_NIF;
extern const BUtlSceneAsset g_assetMINOALL_KF;
extern const BUtlSceneAsset g_assetEYEALL_KF;
extern const BUtlAsset g_assetANIPAIR_KF;
extern const BUtlAsset g_assetMINOPP_KF[10];  // MINOPP01 to MINOPP10

// Animation-script archive.
extern const BUtlAsset g_assetANISCR_BAD;

// Menu backdrops and menus.
extern const BUtlAsset g_assetIMENUBAK_NIF;
extern const BUtlAsset g_assetHIS_NIF[5];  // HIS00 to HIS04
extern const BUtlAsset g_assetRUL_NIF[8];  // RUL00 to RUL07
extern const BUtlAsset g_assetCRE_NIF[8];  // CRE00 to CRE07
extern const BUtlAsset g_assetIMENU_NIF;
extern const BUtlAsset g_assetIMENUF_NIF;
extern const BUtlSceneAsset g_assetPMENU_NIF;
extern const BUtlSceneAsset g_assetPMENUF_NIF;
extern const BUtlSceneAsset g_assetPARCADE_NIF;
extern const BUtlSceneAsset g_assetPARCADEF_NIF;
extern const BUtlSceneAsset g_assetSCORE_NIF;
extern const BUtlSceneAsset g_assetMSCORE_NIF;
extern const BUtlSceneAsset g_assetFSCORE_NIF;
extern const BUtlSceneAsset g_assetOSCORE_NIF;
extern const BUtlSceneAsset g_assetMFSCORE_NIF;

// World scenes.
extern const BUtlAsset g_assetMTNWLD_NIF;
extern const BUtlAsset g_assetMTNMID_NIF;
extern const BUtlAsset g_assetFIREWLD_NIF;
extern const BUtlAsset g_assetFIREMID_NIF;
extern const BUtlAsset g_assetOCEANWLD_NIF;
extern const BUtlAsset g_assetOCEANMID_NIF;
extern const BUtlAsset g_assetICEWLD_NIF;
extern const BUtlAsset g_assetICEMID_NIF;
extern const BUtlAsset g_assetFORSTWLD_NIF;
extern const BUtlAsset g_assetFORSTMID_NIF;
extern const BUtlAsset g_assetCLOUDWLD_NIF;
extern const BUtlAsset g_assetCLOUDMID_NIF;
extern const BUtlAsset g_assetMULTIWLD_NIF;
extern const BUtlAsset g_assetMULTIMID_NIF;
extern const BUtlAsset g_assetFLATWLD_NIF;
extern const BUtlAsset g_assetFLATMULTI_NIF;
extern const BUtlAsset g_assetORIGWLD_NIF;

// Particle textures of the worlds.
extern const BUtlAsset g_assetDUST_TGA;
extern const BUtlAsset g_assetSTAR_TGA;
extern const BUtlAsset g_assetFLOWER1_TGA;
extern const BUtlAsset g_assetFLOWER2_TGA;
extern const BUtlAsset g_assetFLOWER3_TGA;
extern const BUtlAsset g_assetFLOWER4_TGA;

// Game-definition scripts.
extern const BUtlAsset g_assetGRD2001_VXS;
extern const BUtlAsset g_assetCASCADE_VXS;
extern const BUtlAsset g_assetHOTLINE_VXS;
extern const BUtlAsset g_assetTNT_VXS;
extern const BUtlAsset g_assetSQUARE_VXS;
extern const BUtlAsset g_assetCONNECT_VXS;
extern const BUtlAsset g_assetORIGINAL_VXS;
extern const BUtlAsset g_assetLEARNING_VXS;
extern const BUtlAsset g_assetMGRD2001_VXS;
extern const BUtlAsset g_assetMCASCADE_VXS;
extern const BUtlAsset g_assetMHOTLINE_VXS;
extern const BUtlAsset g_assetMTNT_VXS;
extern const BUtlAsset g_assetMSQUARE_VXS;
extern const BUtlAsset g_assetMCONNECT_VXS;
extern const BUtlAsset g_assetSAMPLE_VXS;
extern const BUtlAsset g_assetTEST_VXS;
extern const BUtlAsset g_assetRIBBON_VXS;
extern const BUtlAsset g_assetRibbonMarathon_VXS;
extern const BUtlAsset g_assetEndure_VXS;

// Block mesh, reflection cube, movies, network settings.
extern const BUtlAsset g_assetBLOKMESH_NIF;
extern const BUtlAsset g_assetREFCUBE_NIF;
extern const BUtlAsset g_assetZMK_BIK;
extern const BUtlAsset g_assetQRN_BIK;
extern const BUtlAsset g_assetLOGO_BIK;
extern const BUtlAsset g_assetLEGAL_BIK;
extern const BUtlAsset g_assetINTRO_BIK;
extern const BUtlAsset g_assetFINAL_BIK;
extern const BUtlAsset g_assetNET_INI;
