// Rescale Keyframes in its own window: the whole-document question belongs to the dialog, an OK
// pressed again while it is asked does not rescale a second time, and every channel of the
// document moves once.
#include <gtest/gtest.h>

#include <vector>

#include "dialog_ids.h"
#include "edit_dialogs.h"
#include "meshlayer.h"
#include "qv_check_box.h"
#include "qv_dialog.h"
#include "qv_message.h"
#include "qv_text_control.h"
#include "vorndoc.h"
#include "window_test_support.h"

namespace {

QV_Wnd* gDialogWindow = nullptr;
std::vector<QV_Wnd*> gOwners;

// Answers Yes; the first time, after pressing the dialog's OK once more while the question is up.
int32_t PressOkAgainThenYes(QV_Wnd* owner, int32_t, const char*, const char*, const char*, const char*)
{
    gOwners.push_back(owner);
    if (gOwners.size() == 1) {
        QV_Message ok(MSG_OK);
        gDialogWindow->HandleMessage(&ok);
    }
    return 0;
}

using ScaleKeysWindowTest = WindowTest;

TEST_F(ScaleKeysWindowTest, AWholeDocumentRescaleAsksOverTheDialogAndRunsOnce)
{
    VornDoc doc;
    auto* layer = new MeshLayer;
    doc.AddLayer(layer);
    doc.SetSelLayer(layer);
    for (int32_t frame : { 24, 48 })
        layer->fTranslation.SetValue(frame, QV_Vector3 { float(frame), 0, 0 });

    auto* dialog = new ScaleKeysDlog(&doc, nullptr);
    auto* window = new QV_DialogWnd(dialog, "Rescale Keyframes", nullptr, 64, 64, 563, 463);
    ASSERT_NE(window->fHwnd, nullptr);
    gDialogWindow = window;
    gOwners.clear();
    dialog->ExchangeData(false);
    dialog->fEntireDocument->SetValue(true);
    QV_Message toggle(kScaleKeysEntireDocument);
    dialog->HandleMessage(&toggle);
    ASSERT_EQ(dialog->fEnd->IntValue(), 48);
    dialog->fNewEnd->SetValue("96");

    const auto saved = gEditDialogAlert;
    gEditDialogAlert = PressOkAgainThenYes;
    QV_Message ok(MSG_OK);
    window->HandleMessage(&ok);
    gEditDialogAlert = saved;

    ASSERT_EQ(gOwners.size(), 1u) << "the question was asked again";
    EXPECT_EQ(gOwners[0], window) << "the question is not the dialog's";
    std::vector<int32_t> keys;
    for (int32_t i = 0; i < layer->fTranslation.CountKeys(); i++)
        keys.push_back(layer->fTranslation.GetKeyWhen(i));
    EXPECT_EQ(keys, (std::vector<int32_t> { 0, 48, 96 }));
    EXPECT_FLOAT_EQ(layer->fTranslation.GetValue(96).x, 48);
    gDialogWindow = nullptr;
    PlatWindowDestroy(window->fHwnd);
}

} // namespace
