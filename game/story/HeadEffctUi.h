// The heart score on screen: the HeadSum façade (level state, both counters and the store on
// every write), the heart-gain presentation, the rewarded-advert offer that holds the story on
// phone builds (lockTime), and the girl-information panel.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace kemora {

class GameObject;
class Slider;
class Text;

class HeadEffctUi : public Component {
public:
    Ref<GameObject> panelShowHeadEffct;
    Ref<Text> textHead;
    Ref<Text> textHeadSum;
    Ref<Text> textHeadSumShow;
    Ref<Text> textHeadADS;
    Ref<GameObject> headImage;
    bool moveHead = false;
    Ref<GameObject> headPostion;
    Ref<GameObject> headTarget;
    Ref<GameObject> headBigObject;
    Ref<GameObject> rewarPanel;
    float speedMove = 1.0f;
    static Ref<HeadEffctUi> instance;
    Ref<Slider> slider;
    int headADD = 0;
    bool isShowAd = false;
    bool lockTime = false;
    Ref<GameObject> panelShowInfor;
    Ref<GameObject> panelShowInforG1, panelShowInforG2, panelShowInforG3;

    // The HeadSum property.
    int HeadSum() const;
    void SetHeadSum(int value);

    void ShowEffct(int head);
    void OnClickContinued();
    void OnClickADS();
    void OnShowInfor();

protected:
    void Start() override;
    void Update() override;

private:
    Routine DelayEffct(int n);
    Routine StopMove();
    Routine DelaySliderContinued();
};

}  // namespace kemora
