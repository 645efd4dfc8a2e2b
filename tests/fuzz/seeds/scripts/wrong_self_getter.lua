-- A getter reached through its class table, with no object for self.
local rect = QV.Rect()
print(QV.Point.x, rect)
