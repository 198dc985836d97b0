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
    // Awaited inline by the level end on phone builds: ends on the first frame the hold
    // (lockTime) is off, or at once when this presentation's object is gone.
    Routine Held();
    void OnClickContinued();
    void OnClickADS();
    void OnShowInfor();
    // Ends a presentation still on screen when its level moves on: a gain not yet stored is
    // stored now (once), the panel and the offer close and the hold is released.
    void EndPresentation();

protected:
    void Start() override;
    void Update() override;

private:
    Routine DelayEffct(int n);
    Routine StopMove();
    Routine DelaySliderContinued();
    void Commit();
    bool committed_ = true;  // the gain of the presentation in progress has been stored
    int scoreBefore_ = 0;    // the score the gain is added to
    float flightSpeed_ = 0;  // this flight's speed: fast enough to land in its share of time
};

}  // namespace kemora
