import QtQuick
import QtTest
import Zorvik.Kit

TestCase {
    id: root
    name: "Follower"
    width: 400
    height: 300
    visible: true
    when: windowShown

    Component {
        id: scene
        Item {
            property alias list: list
            property alias target: target
            property alias follower: follower
            property alias holder: holder
            anchors.fill: parent
            Flickable {
                id: list
                x: 20; y: 10
                width: 200; height: 200
                contentHeight: 600
                Column {
                    Item { width: 10; height: 100 }
                    Item { id: holder; width: 200; height: 120 }
                }
                Rectangle { id: target; parent: holder; x: 30; y: 5; width: 50; height: 40 }
            }
            Item {
                id: above
                x: 7; y: 3
                width: 300; height: 300
                Follower { id: follower; target: target }
            }
        }
    }

    function at(item) {
        const p = item.mapToItem(root, 0, 0)
        return [p.x, p.y, item.width, item.height]
    }

    function test_liesOverItsTargetWhereverItGoes() {
        const s = createTemporaryObject(scene, root)
        compare(at(s.follower), at(s.target))
        s.list.contentY = 70 // scrolled
        compare(at(s.follower), at(s.target))
        s.target.width = 80 // resized
        compare(at(s.follower), at(s.target))
        s.holder.parent.spacing = 30 // the column lays it out anew
        s.holder.parent.forceLayout()
        compare(at(s.follower), at(s.target))
        s.target.parent = s.list.contentItem // somewhere else (after the chain is watched again)
        wait(0)
        s.target.y = 250
        compare(at(s.follower), at(s.target))
    }

    function test_shownOnlyWhileItsTargetIs() {
        const s = createTemporaryObject(scene, root)
        verify(s.follower.visible)
        s.list.visible = false // an item above it
        verify(!s.follower.visible)
        s.list.visible = true
        verify(s.follower.visible)
        s.target.destroy()
        wait(0)
        verify(!s.follower.visible)
    }
}
