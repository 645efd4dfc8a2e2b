#pragma once

#include <cstddef>
#include <cstdint>

#include "qv_color.h"
#include "qv_dialog.h"

class MainLayer;
class QV_Box;
class QV_CheckBox;
class QV_LayoutView;
class QV_ColorSwatch;
class QV_Message;
class QV_PopupMenu;
class QV_TabView;
class QV_TextControl;

// The tabs the dialog shows, in order; "ActivateTab" names one of them.
constexpr int32_t kPrefsTabOptions = 0;
constexpr int32_t kPrefsTabVideoUploads = 1;
constexpr int32_t kPrefsTabEditorColors = 2;
constexpr int32_t kPrefsTabGuiColors = 3;

// The user's preferences: the option switches, the default interpolation, whether documents'
// layer scripts run, how often a recovery copy of unsaved changes is kept, the video upload
// account, the editor colours and the interface colours. Colour changes take effect at once; Cancel gives every colour back
// the value it had when the dialog opened.
class PrefsDlog : public QV_Dialog {
public:
    static constexpr int32_t kCheckCount = 13;
    static constexpr int32_t kMaxColors = 40;

    explicit PrefsDlog(QV_Wnd* owner);
    ~PrefsDlog() override;

    void HandleMessage(QV_Message* message) override;
    void ExchangeData(bool apply) override;
    void DialogClosed(int32_t id) override;

    struct ColorEntry {
        QV_ColorSwatch* swatch;
        rgb_color* variable;
        rgb_color initial;
    };

    QV_TabView* fTabs;
    QV_CheckBox* fChecks[kCheckCount];
    QV_PopupMenu* fInterpPopup;
    // What documents' layer scripts may do.
    QV_PopupMenu* fScriptsPopup;
    // The seconds a changed document's recovery copy may lag behind (0: none kept).
    QV_TextControl* fRecoverySeconds;
    QV_CheckBox* fLargeFonts;
    QV_TextControl* fUserName;
    QV_TextControl* fPassword;
    int32_t fColorCount;
    ColorEntry fColors[kMaxColors];

private:
    // The colour swatches of a page: columns of rows, each a swatch and its label, and the
    // gaps between columns, between rows and between a swatch and its label.
    struct SwatchGrid {
        int32_t columns;
        int32_t rows;
        int32_t columnGap;
        int32_t rowGap;
        int32_t labelGap;
        rgb_color* (*variable)(int32_t index);
        const char* (*label)(int32_t index);
    };

    QV_ColorSwatch* AddSwatch(rgb_color* variable);
    void AddSwatchColumns(QV_LayoutView* page, const SwatchGrid& grid);
    // A row of a label and a popup menu of the rows' labels, each sending its row's message.
    template <class Row, size_t N>
    QV_PopupMenu* AddPopupRow(
        QV_LayoutView* page, const char* label, int32_t width, const char* menuName, const Row (&rows)[N]);
    QV_LayoutView* BuildOptionsTab();
    QV_LayoutView* BuildVideoUploadsTab();
    QV_LayoutView* BuildEditorColorsTab();
    QV_LayoutView* BuildGuiColorsTab();
    QV_Box* BuildSampleWidgets();
    // Every widget drawn again and shown.
    void Redraw();
};

// Runs the dialog modally on the owner window, on the tab the message's "ActivateTab" names;
// answers how it ended.
int32_t RunPrefsDlog(QV_Wnd* owner, QV_Message* message);

// The preferences command (-1010) of the main layer; 0 for every other command.
int32_t RunPrefsCommand(MainLayer* layer, int32_t command, QV_Message* message);
