#pragma once

#include <cstdint>

#include "qv_layer.h"
#include "qv_wnd.h"

// What a click on the welcome picture does. The content store's region leads to the store only
// when the installation gave its address (storeOffered); otherwise it closes as any other point.
enum class WelcomeAction { OpenGuide, OpenStore, SwitchOff, Close };
WelcomeAction WelcomeActionAt(int32_t x, int32_t y, bool storeOffered);

// The welcome picture with its clickable regions.
class WelcomeLayer : public QV_Layer {
public:
    WelcomeLayer();
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* message) override;
    // Return and Escape close it as a click beside its regions does: a screen without buttons
    // has no other way to be left from the keyboard.
    void KeyDown(int32_t key, int32_t modifiers) override;
    void Draw() override;

    QV_PixelBuffer* fPicture;
    // The content store's address; empty when there is none to offer.
    QV_String fStoreAddress;

private:
    void Act(WelcomeAction action);
    // The store's button over its region, drawn only when it leads somewhere.
    void DrawStoreButton(QV_Graphics* g);
};

class WelcomeWnd : public QV_Wnd {
public:
    explicit WelcomeWnd(QV_Wnd* owner);
    WelcomeLayer* fLayer;
};

// Shows the welcome screen over the owner until it closes.
void ShowWelcomeScreen(QV_Wnd* owner);
