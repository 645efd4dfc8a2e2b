-- A getter reached through its class table, handed an object of another class as self.
local rect = QV.Rect()
print(QV.Point[".get"].x(rect))
